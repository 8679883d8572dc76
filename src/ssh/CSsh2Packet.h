#pragma once
// The SSH2 binary packet layer (RFC 4253 section 6) of one connection, both directions:
// framing with the padding rule, sequence numbers, and the protection that the key
// exchange installs (ISshPacketCipher), which it asks how to read and seal packets.
//
// Sending frames a payload into uint32 packet_length, byte padding_length, payload, random
// padding (4 .. block size + 3 bytes, so that the packet is a multiple of the block size;
// without its length field where the protection sends that field apart), seals it and
// appends the bytes and the trailer to the caller's output.
//
// Receiving is resumable: bytes may come in any pieces, down to one at a time; Receive takes
// bytes up to the end of one packet and says when it is complete. A packet whose length is
// not a whole number of blocks, whose padding is out of range, or that is longer than
// kMaxPacketSize (the largest packet every implementation must take, RFC 4253 section 6.1)
// is "Unexpected response from the server."; a failed integrity check is "Message
// authentication failed." (CSshError). Nothing is ever written past the buffer.
//
// Sequence numbers start at 0 in each direction, count every packet and run on across
// NEWKEYS (wrapping at 2^32), unless the strict key exchange resets them.
//
// Threads: none of its own; one user at a time.

#include "ssh/ISshPacketCipher.h"

#include <cryptopp/cryptlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CSsh2Packet {
public:
    // The largest payload sent, and the largest whole packet (length field included,
    // trailer not) received: what every peer must be able to take.
    static constexpr uint32_t kMaxPayload = 32768;
    static constexpr uint32_t kMaxPacketSize = 35000;
    // The longest trailer of any protection (hmac-sha2-512); the buffers hold the largest
    // packet and it.
    static constexpr uint32_t kMaxTrailer = 64;
    static constexpr uint32_t kBufferSize = kMaxPacketSize + kMaxTrailer;
    static constexpr uint32_t kMinPadding = 4;

    // `random` fills the padding; it must outlive the packet layer.
    explicit CSsh2Packet(CryptoPP::RandomNumberGenerator& random);

    // Frames and seals `payload` (message number first) and appends the packet to `out`. A
    // payload beyond kMaxPayload is a programming error (CSshError Internal).
    void Send(std::span<const uint8_t> payload, std::vector<uint8_t>& out);

    // Takes bytes from `bytes` up to the end of the packet being read and returns how many it
    // took. Once Complete(), Payload() holds the packet until the next call, which starts
    // the next packet.
    size_t Receive(std::span<const uint8_t> bytes);
    bool Complete() const { return m_state == State::Complete; }
    // The completed packet's payload, message number first.
    std::span<const uint8_t> Payload() const;
    // The sequence number of the completed packet.
    uint32_t PayloadSequence() const { return m_inSequence - 1; }

    // The protection of packets sent from now on.
    void SetOutgoingCipher(std::unique_ptr<ISshPacketCipher> cipher);
    // The protection of packets received from the next one on; between packets only.
    void SetIncomingCipher(std::unique_ptr<ISshPacketCipher> cipher);

    uint32_t OutgoingSequence() const { return m_outSequence; }
    // The next packet of that direction has sequence number 0 (strict key exchange, after
    // each NEWKEYS); between packets only.
    void ResetOutgoingSequence() { m_outSequence = 0; }
    void ResetIncomingSequence() { m_inSequence = 0; }

private:
    enum class State { Lead, Rest, Complete };

    void Advance();
    void ReadLength();
    void Finish();

    CryptoPP::RandomNumberGenerator& m_random;

    std::unique_ptr<ISshPacketCipher> m_outCipher;
    uint32_t m_outSequence = 0;
    std::vector<uint8_t> m_outBuffer;   // kBufferSize, reused for every packet

    std::unique_ptr<ISshPacketCipher> m_inCipher;
    uint32_t m_inSequence = 0;          // of the packet being read
    std::vector<uint8_t> m_inBuffer;    // kBufferSize: the packet and its trailer
    State m_state = State::Lead;
    uint32_t m_fill = 0;                // bytes of the packet in the buffer
    uint32_t m_need = 0;                // bytes the current state waits for
    uint32_t m_packetLength = 0;        // the packet_length field
};
