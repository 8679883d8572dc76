// The packet layer: known packets (AES-128 and Triple-DES in CBC mode with HMAC-SHA1, and one
// of each newer kind of protection, values computed independently) whose sequence numbers run on
// from the packets sent before the keys and whose CBC chain runs across packets; input one
// byte at a time; the padding rule; corrupted MACs and ciphertext; malformed and oversized
// packets, which must be refused before anything is written past the buffer. Every cipher
// with every MAC of the algorithm tables: packets of every size round trip in any pieces, a
// changed length, ciphertext or tag is the integrity error, and packets out of order are
// refused.

#include "SshTestBytes.h"

#include "ssh/CSsh2Packet.h"
#include "ssh/CSshAlgorithms.h"
#include "ssh/CSshError.h"
#include "ssh/SshMessages.h"
#include "ssh/SshWire.h"

#include <gtest/gtest.h>

#include <cctype>
#include <tuple>

namespace {

const SshCipherRow& Cipher(const char* name)
{
    return *CSshAlgorithms::Find(CSshAlgorithms::Ciphers(), name);
}

const SshMacRow& HmacSha1()
{
    return *CSshAlgorithms::Find(CSshAlgorithms::Macs(), "hmac-sha1");
}

// Key 00 01 .., IV 10 11 .., MAC key 30 31 .. (as long as the MAC row's key).
std::unique_ptr<ISshPacketCipher> TestCipher(const SshCipherRow& row, bool encrypt, const SshMacRow& mac = HmacSha1())
{
    CSshDirectionKeys keys;
    keys.key = CByteBlock(Counting(0x00, row.keySize));
    keys.iv = CByteBlock(Counting(0x10, row.ivSize));
    keys.macKey = CByteBlock(Counting(0x30, mac.keyLength));
    return row.makePacketCipher(row, mac, encrypt, keys);
}

// An algorithm name as a test name: letters, digits and underscores only.
std::string SafeName(std::string name)
{
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; });
    return name;
}

const Bytes kServiceRequest = Hex("05 0000000c" + HexOf(BytesOf("ssh-userauth")));
const Bytes kIgnore = Hex("02 00000000");

// Every payload that `packet` completes while it is fed `wire` in pieces of `piece` bytes,
// with its sequence number.
std::vector<std::pair<Bytes, uint32_t>> ReceiveAll(CSsh2Packet& packet, const Bytes& wire, size_t piece)
{
    std::vector<std::pair<Bytes, uint32_t>> payloads;
    for (size_t at = 0; at < wire.size();) {
        const size_t n = std::min(piece, wire.size() - at);
        const size_t used = packet.Receive({wire.data() + at, n});
        EXPECT_GT(used, 0u);
        at += used;
        if (packet.Complete())
            payloads.emplace_back(Bytes(packet.Payload().begin(), packet.Payload().end()), packet.PayloadSequence());
    }
    return payloads;
}

SshErrorCode ErrorOf(CSsh2Packet& packet, const Bytes& wire)
{
    try {
        ReceiveAll(packet, wire, wire.size());
    } catch (const CSshError& error) {
        return error.Code();
    }
    return SshErrorCode::Internal;
}

class CSsh2PacketTest : public ::testing::Test {
protected:
    CZeroRandom m_zeros;
};

// ---------------------------------------------------------------------------------------

struct KnownPacketCase {
    const char* cipher;
    const char* mac;
    const char* wire;   // SERVICE_REQUEST as packet 3, then IGNORE as packet 4, each with its MAC or tag
};

class CSsh2PacketKnownTest : public CSsh2PacketTest, public ::testing::WithParamInterface<KnownPacketCase> {};

TEST_P(CSsh2PacketKnownTest, SealsAndOpensTheKnownPackets)
{
    CSsh2Packet sender(m_zeros);
    Bytes plain;
    for (int i = 0; i < 3; ++i)
        sender.Send(kIgnore, plain);
    const SshMacRow& mac = *CSshAlgorithms::Find(CSshAlgorithms::Macs(), GetParam().mac);
    sender.SetOutgoingCipher(TestCipher(Cipher(GetParam().cipher), true, mac));
    Bytes sealed;
    sender.Send(kServiceRequest, sealed);
    sender.Send(kIgnore, sealed);
    EXPECT_EQ(HexOf(sealed), GetParam().wire);
    EXPECT_EQ(sender.OutgoingSequence(), 5u);

    for (const size_t piece : {size_t{1}, size_t{5}, sealed.size()}) {
        CSsh2Packet receiver(m_zeros);
        EXPECT_EQ(ReceiveAll(receiver, plain, piece).size(), 3u);
        receiver.SetIncomingCipher(TestCipher(Cipher(GetParam().cipher), false, mac));
        const auto payloads = ReceiveAll(receiver, Hex(GetParam().wire), piece);
        ASSERT_EQ(payloads.size(), 2u) << "pieces of " << piece;
        EXPECT_EQ(payloads[0], std::make_pair(kServiceRequest, 3u));
        EXPECT_EQ(payloads[1], std::make_pair(kIgnore, 4u));
    }
}

// The CBC packets, and packets of the newer rows computed independently: chacha20-poly1305
// (two ChaCha20 keys, the Poly1305 key from block 0), AES-GCM (the invocation counter one up
// for the second packet), AES-CTR whose counter runs on across packets, with
// encrypt-then-MAC and with encrypt-and-MAC.
INSTANTIATE_TEST_SUITE_P(
    Table, CSsh2PacketKnownTest,
    ::testing::Values(
        KnownPacketCase{"aes128-cbc", "hmac-sha1",
                        "19369b329e6206e1e6c71db516bed8f15844441a62e834ecae3534f56ba4a7bafb321c617de18a19b54fc76fefe985e2"
                        "30e19d0bb32b6bd615f8ab6d8b070c036a716a39f9c8181f33ba837330223bfcca9caa4ac5c81f49"},
        KnownPacketCase{"3des-cbc", "hmac-sha1",
                        "8a70aab73b08fef1a8708df2d89f9d1b4b1b756735a0898183482a641b1fcff9fb321c617de18a19b54fc76fefe985e2"
                        "30e19d0b5151fabdb0c9093c272fe2b45c4d082cf9c8181f33ba837330223bfcca9caa4ac5c81f49"},
        KnownPacketCase{"chacha20-poly1305@openssh.com", "hmac-sha1",
                        "fb1a929286401cbb3246d702e0628979de95f73613b44cc7c0dd5f471c1aa53b9d6289d8dda7d6ff834f48420b21f5e4"
                        "6102af047d9bb2238602fe371d408eb9ec32e091c3692408c26ac9df24afe836"},
        KnownPacketCase{"aes128-gcm@openssh.com", "hmac-sha1",
                        "00000020ca2b03af0f43c59c7ff02886a2558a4b4ed4748736f46bbf85cb2911670511ad45f2a1ddbc1f9c068d786ac4"
                        "ed34439c00000010ff4268d2430d387884f6d29e01d846fd6f590e3be2373e9f597cd65898d9d6ab"},
        KnownPacketCase{"aes128-ctr", "hmac-sha2-256-etm@openssh.com",
                        "0000002009fbef74e1d9701df8239b62ebe6f3e6e6aac504d80c820246797d628bf9de08ba1bbb3929c33bc32ae52c71"
                        "b86dd9e8b11d7dc347754dc5055fc582b94f721300000010c023386735e5f8ab65968a2ca1d53d7a1867091540e41d34"
                        "da95c623a565caa54a82380d1b39cc10b03689f27c6b1bd8"},
        KnownPacketCase{"aes256-ctr", "hmac-sha2-512",
                        "e9c3ef96b83153e6f078efa55ecaddfd9cb32aef8ffcc4e1b6f290435d2b30d3489f9a3b715ecadb323f3e0456a73f50"
                        "d2b3441a87c34cf0dbe7b26da2d599b47acd27664467f51a9212d3d401b59f2f4f835149c6703106da09f1cfb899e327"
                        "26187c1e31c6ef7fe51c76f22c3dd30573c371042144f0f37f514e1c89de4f68245b8600dcf576a12cea21fc0c421920"
                        "c3c8b0bb0295f9cd64db78d5bd44bdd54ce670ef99d8ab5c8873eab39ea3ad65"}),
    [](const auto& info) { return SafeName(std::string(info.param.cipher) + "_" + info.param.mac); });

// ---------------------------------------------------------------------------------------

TEST_F(CSsh2PacketTest, ByteAtATimeTakesNothingBeyondThePacket)
{
    CSsh2Packet sender(m_zeros);
    Bytes wire;
    sender.Send(kServiceRequest, wire);
    sender.Send(kIgnore, wire);
    CSsh2Packet receiver(m_zeros);
    const size_t first = 32;   // 5 + 17 bytes padded to 32
    for (size_t i = 0; i < first; ++i) {
        EXPECT_FALSE(receiver.Complete());
        EXPECT_EQ(receiver.Receive({wire.data() + i, 1}), 1u);
    }
    ASSERT_TRUE(receiver.Complete());
    EXPECT_EQ(Bytes(receiver.Payload().begin(), receiver.Payload().end()), kServiceRequest);
    EXPECT_EQ(receiver.Receive({wire.data() + first, wire.size() - first}), wire.size() - first);
    EXPECT_EQ(Bytes(receiver.Payload().begin(), receiver.Payload().end()), kIgnore);
    EXPECT_EQ(receiver.PayloadSequence(), 1u);
}

struct PaddingCase {
    const char* cipher;   // nullptr: before the keys, 8-byte blocks
    size_t payload;
    size_t packet;        // the whole packet, length field included, MAC excluded
};

class CSsh2PaddingTest : public CSsh2PacketTest, public ::testing::WithParamInterface<PaddingCase> {};

// 4 to block + 3 padding bytes: a distance of 1 to 3 bytes to the block's end gets a block more.
TEST_P(CSsh2PaddingTest, PadsToWholeBlocksWithAtLeastFourBytes)
{
    CSsh2Packet sender(m_zeros);
    const size_t mac = GetParam().cipher ? 20 : 0;
    if (GetParam().cipher)
        sender.SetOutgoingCipher(TestCipher(Cipher(GetParam().cipher), true));
    Bytes wire;
    sender.Send(Bytes(GetParam().payload, SSH_MSG_IGNORE), wire);
    EXPECT_EQ(wire.size() - mac, GetParam().packet);
    if (!GetParam().cipher) {
        EXPECT_EQ(wire[4], GetParam().packet - 5 - GetParam().payload);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rule, CSsh2PaddingTest,
    ::testing::Values(PaddingCase{nullptr, 3, 16}, PaddingCase{nullptr, 6, 16}, PaddingCase{nullptr, 7, 16},
                      PaddingCase{nullptr, 8, 24}, PaddingCase{nullptr, 10, 24}, PaddingCase{nullptr, 11, 24},
                      PaddingCase{"3des-cbc", 8, 24}, PaddingCase{"aes128-cbc", 7, 16}, PaddingCase{"aes128-cbc", 8, 32},
                      PaddingCase{"aes256-cbc", 11, 32}, PaddingCase{"aes256-cbc", 27, 48}));

TEST_F(CSsh2PacketTest, LargestPayloadIsSentAndOneMoreIsRefused)
{
    for (const char* cipher : {"3des-cbc", "aes128-cbc"}) {
        CSsh2Packet sender(m_zeros);
        CSsh2Packet receiver(m_zeros);
        sender.SetOutgoingCipher(TestCipher(Cipher(cipher), true));
        receiver.SetIncomingCipher(TestCipher(Cipher(cipher), false));
        const Bytes largest(CSsh2Packet::kMaxPayload, SSH_MSG_IGNORE);
        Bytes wire;
        sender.Send(largest, wire);
        const auto payloads = ReceiveAll(receiver, wire, 1000);
        ASSERT_EQ(payloads.size(), 1u);
        EXPECT_EQ(payloads[0].first, largest);
        try {
            sender.Send(Bytes(CSsh2Packet::kMaxPayload + 1, SSH_MSG_IGNORE), wire);
            ADD_FAILURE() << "a payload beyond the buffer was sent";
        } catch (const CSshError& error) {
            EXPECT_EQ(error.Code(), SshErrorCode::Internal);
        }
    }
}

// Any change to the MAC or to the ciphertext is found.
TEST_F(CSsh2PacketTest, CorruptedPacketFailsAuthentication)
{
    CSsh2Packet sender(m_zeros);
    sender.SetOutgoingCipher(TestCipher(Cipher("aes128-cbc"), true));
    Bytes wire;
    sender.Send(kServiceRequest, wire);
    for (const size_t corrupted : {size_t{20}, wire.size() - 20, wire.size() - 1}) {
        Bytes changed = wire;
        changed[corrupted] ^= 0x01;
        CSsh2Packet receiver(m_zeros);
        receiver.SetIncomingCipher(TestCipher(Cipher("aes128-cbc"), false));
        try {
            ReceiveAll(receiver, changed, 1);
            ADD_FAILURE() << "byte " << corrupted << " changed unnoticed";
        } catch (const CSshError& error) {
            EXPECT_EQ(error.Code(), SshErrorCode::MacFailed);
            EXPECT_STREQ(error.what(), "Message authentication failed.");
        }
    }
}

struct MalformedCase {
    const char* name;
    const char* header;   // packet_length and padding_length; zeros follow up to the length
};

class CSsh2MalformedTest : public CSsh2PacketTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(CSsh2MalformedTest, IsAnUnexpectedResponse)
{
    Bytes wire = Hex(GetParam().header);
    const uint32_t length = uint32_t{wire[0]} << 24 | uint32_t{wire[1]} << 16 | uint32_t{wire[2]} << 8 | wire[3];
    // Enough bytes for any packet the buffer could hold, so a missing check shows as a
    // write beyond the buffer (AddressSanitizer) or as a packet taken.
    wire.resize(std::min<size_t>(4 + size_t{length}, CSsh2Packet::kBufferSize + 64), SSH_MSG_IGNORE);
    CSsh2Packet receiver(m_zeros);
    EXPECT_EQ(ErrorOf(receiver, wire), SshErrorCode::UnexpectedResponse);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, CSsh2MalformedTest,
    ::testing::Values(MalformedCase{"LongerThanTheLargestPacket", "000088bc 04"}, MalformedCase{"LengthOfFourGigabytes", "ffffffff 04"},
                      MalformedCase{"NotWholeBlocks", "0000000d 04"}, MalformedCase{"ShorterThanABlock", "00000004 00"},
                      MalformedCase{"PaddingBelowFour", "0000000c 03"}, MalformedCase{"NoRoomForAMessageNumber", "0000000c 0b"}),
    [](const auto& info) { return info.param.name; });

// A packet of `whole` bytes (length field included) with four bytes of padding, its payload
// all IGNORE.
Bytes PlainPacket(uint32_t whole)
{
    CSshWireWriter header;
    header.AppendUint32(whole - 4);
    header.AppendByte(4);
    Bytes packet(header.Bytes().begin(), header.Bytes().end());
    packet.resize(whole, SSH_MSG_IGNORE);
    return packet;
}

// 35000 bytes is the largest packet a peer may send; it is taken whole, also with the longest
// trailer after it.
TEST_F(CSsh2PacketTest, LargestPacketIsTaken)
{
    CSsh2Packet plain(m_zeros);
    auto payloads = ReceiveAll(plain, PlainPacket(CSsh2Packet::kMaxPacketSize), 4096);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].first.size(), CSsh2Packet::kMaxPacketSize - 9);

    const SshMacRow& sha512 = *CSshAlgorithms::Find(CSshAlgorithms::Macs(), "hmac-sha2-512");
    const uint32_t whole = CSsh2Packet::kMaxPacketSize / 16 * 16;
    Bytes wire = PlainPacket(whole);
    const auto seal = TestCipher(Cipher("aes256-cbc"), true, sha512);
    wire.resize(whole + seal->TrailerSize());
    seal->Seal(0, {wire.data(), whole}, {wire.data() + whole, seal->TrailerSize()});
    CSsh2Packet opened(m_zeros);
    opened.SetIncomingCipher(TestCipher(Cipher("aes256-cbc"), false, sha512));
    payloads = ReceiveAll(opened, wire, 4096);
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0].first.size(), whole - 9);
}

// ---------------------------------------------------------------------------------------
// Every cipher with every MAC (an AEAD cipher ignores the MAC).

using Protection = std::tuple<std::string, std::string>;   // cipher, MAC

class CSsh2ProtectionTest : public CSsh2PacketTest, public ::testing::WithParamInterface<Protection> {
protected:
    std::unique_ptr<ISshPacketCipher> Make(bool encrypt) const
    {
        const auto& [cipher, mac] = GetParam();
        return TestCipher(Cipher(cipher.c_str()), encrypt, *CSshAlgorithms::Find(CSshAlgorithms::Macs(), mac));
    }
    // Three packets before the keys, so that sequence numbers under the keys start at 3.
    void Begin(CSsh2Packet& sender, CSsh2Packet& receiver) const
    {
        Bytes plain;
        for (int i = 0; i < 3; ++i)
            sender.Send(kIgnore, plain);
        ASSERT_EQ(ReceiveAll(receiver, plain, plain.size()).size(), 3u);
        sender.SetOutgoingCipher(Make(true));
        receiver.SetIncomingCipher(Make(false));
    }
    // The wire of each of `payloads`, sent in order.
    static std::vector<Bytes> SendEach(CSsh2Packet& sender, const std::vector<Bytes>& payloads)
    {
        std::vector<Bytes> wires;
        for (const Bytes& payload : payloads)
            sender.Send(payload, wires.emplace_back());
        return wires;
    }
    static Bytes Joined(const std::vector<Bytes>& wires)
    {
        Bytes joined;
        for (const Bytes& wire : wires)
            joined.insert(joined.end(), wire.begin(), wire.end());
        return joined;
    }
    // The error that receiving `wire` ends with, nothing delivered before it.
    static SshErrorCode Refusal(CSsh2Packet& receiver, const Bytes& wire)
    {
        try {
            EXPECT_TRUE(ReceiveAll(receiver, wire, 1).empty());
        } catch (const CSshError& error) {
            return error.Code();
        }
        return SshErrorCode::Internal;
    }
};

TEST_P(CSsh2ProtectionTest, PacketsOfEverySizeRoundTripInAnyPieces)
{
    for (const size_t piece : {size_t{1}, size_t{7}, size_t{100000}}) {
        CSsh2Packet sender(m_zeros);
        CSsh2Packet receiver(m_zeros);
        Begin(sender, receiver);
        std::vector<Bytes> payloads;
        for (const size_t size : {size_t{1}, size_t{11}, size_t{12}, size_t{27}, size_t{1000}, size_t{CSsh2Packet::kMaxPayload}})
            payloads.push_back(Counting(SSH_MSG_IGNORE, size));
        const Bytes wire = Joined(SendEach(sender, payloads));
        const auto received = ReceiveAll(receiver, wire, piece);
        ASSERT_EQ(received.size(), payloads.size()) << "pieces of " << piece;
        for (size_t i = 0; i < payloads.size(); ++i) {
            EXPECT_EQ(received[i].first, payloads[i]) << "packet " << i << ", pieces of " << piece;
            EXPECT_EQ(received[i].second, 3 + i);
        }
    }
}

// The length field (where it travels apart: the size stays whole blocks, so only the
// integrity check can notice), a ciphertext byte and the last tag byte; a second packet
// follows, so that a lengthened first one still completes.
TEST_P(CSsh2ProtectionTest, ChangedLengthCiphertextOrTagFailsAuthentication)
{
    CSsh2Packet sender(m_zeros);
    CSsh2Packet unused(m_zeros);
    Begin(sender, unused);
    const std::vector<Bytes> wires = SendEach(sender, {kServiceRequest, Bytes(200, SSH_MSG_IGNORE)});
    const Bytes& first = wires[0];
    std::vector<std::pair<size_t, uint8_t>> changes = {{first.size() / 2, 0x01}, {first.size() - 1, 0x80}};
    if (Make(false)->UnalignedLead() > 0)
        changes.push_back({3, 0x10});
    for (const auto& [at, bit] : changes) {
        Bytes changed = Joined(wires);
        changed[at] ^= bit;
        CSsh2Packet other(m_zeros);
        CSsh2Packet receiver(m_zeros);
        Begin(other, receiver);
        EXPECT_EQ(Refusal(receiver, changed), SshErrorCode::MacFailed) << "byte " << at;
    }
}

// The second packet first: its sequence number, nonce or chain is not the one the receiver
// expects. Where that garbles the length field itself, the length checks refuse it first.
TEST_P(CSsh2ProtectionTest, PacketOutOfOrderIsRefused)
{
    CSsh2Packet sender(m_zeros);
    CSsh2Packet receiver(m_zeros);
    Begin(sender, receiver);
    const std::vector<Bytes> wires = SendEach(sender, {kServiceRequest, kIgnore});
    const SshErrorCode code = Refusal(receiver, wires[1]);
    EXPECT_TRUE(code == SshErrorCode::MacFailed || code == SshErrorCode::UnexpectedResponse) << static_cast<int>(code);
}

std::string ProtectionName(const ::testing::TestParamInfo<Protection>& info)
{
    return SafeName(std::get<0>(info.param) + "_" + std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Tables, CSsh2ProtectionTest,
                         ::testing::Combine(::testing::ValuesIn(CSshAlgorithms::Names(CSshAlgorithms::Ciphers())),
                                            ::testing::ValuesIn(CSshAlgorithms::Names(CSshAlgorithms::Macs()))),
                         &ProtectionName);

} // namespace
