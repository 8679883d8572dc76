#include "ssh/CSsh2Packet.h"

#include "ssh/CSshError.h"
#include "ssh/CSshPlainPacketCipher.h"
#include "ssh/SshWire.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kLengthSize = 4;
constexpr uint32_t kHeaderSize = kLengthSize + 1;   // packet_length, padding_length

void Fail(SshErrorCode code)
{
    throw CSshError(code);
}

} // namespace

CSsh2Packet::CSsh2Packet(CryptoPP::RandomNumberGenerator& random)
    : m_random(random),
      m_outCipher(std::make_unique<CSshPlainPacketCipher>()),
      m_outBuffer(kBufferSize),
      m_inCipher(std::make_unique<CSshPlainPacketCipher>()),
      m_inBuffer(kBufferSize)
{
}

void CSsh2Packet::SetOutgoingCipher(std::unique_ptr<ISshPacketCipher> cipher)
{
    if (cipher->TrailerSize() > kMaxTrailer)
        Fail(SshErrorCode::Internal);
    m_outCipher = std::move(cipher);
}

void CSsh2Packet::SetIncomingCipher(std::unique_ptr<ISshPacketCipher> cipher)
{
    if ((m_state != State::Complete && m_fill > 0) || cipher->TrailerSize() > kMaxTrailer)
        Fail(SshErrorCode::Internal);
    m_inCipher = std::move(cipher);
}

// ---------------------------------------------------------------------------------------
// Sending

void CSsh2Packet::Send(std::span<const uint8_t> payload, std::vector<uint8_t>& out)
{
    if (payload.empty() || payload.size() > kMaxPayload)
        Fail(SshErrorCode::Internal);
    const uint32_t block = m_outCipher->BlockSize();
    const auto unpadded = static_cast<uint32_t>(kHeaderSize + payload.size());
    uint32_t padding = block - (unpadded - m_outCipher->UnalignedLead()) % block;
    if (padding < kMinPadding)
        padding += block;
    const uint32_t packetSize = unpadded + padding;
    const uint32_t trailerSize = m_outCipher->TrailerSize();

    uint8_t* packet = m_outBuffer.data();
    CSshWireWriter header;
    header.AppendUint32(packetSize - kLengthSize);
    header.AppendByte(static_cast<uint8_t>(padding));
    std::memcpy(packet, header.Bytes().data(), kHeaderSize);
    std::memcpy(packet + kHeaderSize, payload.data(), payload.size());
    m_random.GenerateBlock(packet + unpadded, padding);

    m_outCipher->Seal(m_outSequence, {packet, packetSize}, {packet + packetSize, trailerSize});
    out.insert(out.end(), packet, packet + packetSize + trailerSize);
    ++m_outSequence;
}

// ---------------------------------------------------------------------------------------
// Receiving

size_t CSsh2Packet::Receive(std::span<const uint8_t> bytes)
{
    if (m_state == State::Complete) {
        m_state = State::Lead;
        m_fill = 0;
    }
    // A packet not yet begun is read with the protection in force now.
    if (m_state == State::Lead && m_fill == 0)
        m_need = m_inCipher->LeadSize();
    size_t used = 0;
    while (used < bytes.size() && m_state != State::Complete) {
        const size_t take = std::min<size_t>(m_need - m_fill, bytes.size() - used);
        std::memcpy(m_inBuffer.data() + m_fill, bytes.data() + used, take);
        m_fill += static_cast<uint32_t>(take);
        used += take;
        if (m_fill == m_need)
            Advance();
    }
    return used;
}

void CSsh2Packet::Advance()
{
    if (m_state == State::Lead)
        ReadLength();
    // The lead may already hold the whole packet when there is no trailer.
    if (m_state == State::Rest && m_fill == m_need)
        Finish();
}

void CSsh2Packet::ReadLength()
{
    const uint32_t lead = m_inCipher->LeadSize();
    m_packetLength = m_inCipher->OpenLead(m_inSequence, {m_inBuffer.data(), lead});
    const uint32_t block = m_inCipher->BlockSize();
    const uint64_t whole = uint64_t{kLengthSize} + m_packetLength;
    const uint64_t aligned = whole - m_inCipher->UnalignedLead();
    if (whole < lead || aligned < block || aligned % block != 0 || whole > kMaxPacketSize)
        Fail(SshErrorCode::UnexpectedResponse);
    m_need = static_cast<uint32_t>(whole) + m_inCipher->TrailerSize();
    m_state = State::Rest;
}

void CSsh2Packet::Finish()
{
    const uint32_t whole = kLengthSize + m_packetLength;
    if (!m_inCipher->Open(m_inSequence, {m_inBuffer.data(), whole}, {m_inBuffer.data() + whole, m_fill - whole}))
        Fail(SshErrorCode::MacFailed);
    const uint8_t padding = m_inBuffer[kLengthSize];
    // At least the message number must be left as payload.
    if (padding < kMinPadding || uint32_t{padding} + 2 > m_packetLength)
        Fail(SshErrorCode::UnexpectedResponse);
    m_state = State::Complete;
    ++m_inSequence;
}

std::span<const uint8_t> CSsh2Packet::Payload() const
{
    if (m_state != State::Complete)
        return {};
    return {m_inBuffer.data() + kHeaderSize, m_packetLength - 1 - m_inBuffer[kLengthSize]};
}
