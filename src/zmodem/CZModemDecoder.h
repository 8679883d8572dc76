#pragma once
// Reads ZModem frames from the bytes the other side sends: undoes ZDLE escaping, finds hex
// and binary headers (a ZPAD, ZDLE and the form letter), collects the data subpackets that
// follow the headers that carry them, checks every CRC, and notices a run of CAN bytes.
// A header or subpacket whose CRC does not match, that breaks off, or that is longer than
// the buffer is reported as bad and dropped; bytes outside frames (line noise, the host's
// own text, the rest of a stream the other side has not yet stopped) are ignored. XON and
// XOFF in either form are flow control, never data, and are dropped wherever they come.
//
// The subpacket buffer is a fixed array: no byte allocates.
//
// Threads: one owner, which the sink's calls run on.

#include "zmodem/ZModemFrames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Where the decoder hands what it finds. A call may end the transfer; the decoder then
// returns from Put after the byte that completed the frame, if the sink calls Stop.
class IZModemFrameSink {
public:
    virtual ~IZModemFrameSink() = default;
    virtual void OnHeader(const ZHeader& header) = 0;
    virtual void OnBadHeader() {}
    // `data` lives in the decoder until the next byte.
    virtual void OnSubpacket(std::span<const uint8_t> data, SubpacketEnd end) = 0;
    virtual void OnBadSubpacket() = 0;
    virtual void OnCancelRun() = 0;
};

class CZModemDecoder {
public:
    explicit CZModemDecoder(IZModemFrameSink& sink) : m_sink(sink) {}

    // Takes the bytes in order; returns how many it took: all, unless the sink called Stop.
    size_t Put(std::span<const uint8_t> bytes);
    // From a sink call: Put returns after the current byte.
    void Stop() { m_stopped = true; }
    // From a sink call: what follows is not taken until the next header, although the header
    // just reported announced subpackets (the receiver turns down data at a wrong position).
    void Discard();
    // No frame is being collected and no ZDLE waits for its byte.
    bool Idle() const { return m_frame == Frame::Idle && !m_afterZdle; }

private:
    enum class Frame : uint8_t { Idle, HexHeader, BinaryHeader, Subpacket, SubpacketCrc };

    void Step(uint8_t b);
    void Raw(uint8_t b);
    void Escaped(uint8_t b);
    void Data(uint8_t b);
    void StartHeader(uint8_t form);
    void HexDigit(uint8_t b);
    void FinishHexHeader();
    void FinishBinaryHeader();
    void Dispatch(const ZHeader& header, bool crc32, bool hex);
    void FinishSubpacket();
    bool SubpacketCrcMatches() const;
    void BadFrame();
    void BadHeader();
    void BadSubpacket();
    size_t CopyDataRun(const uint8_t* bytes, size_t n);

    IZModemFrameSink& m_sink;
    Frame m_frame = Frame::Idle;
    bool m_afterZdle = false;
    bool m_padSeen = false;
    bool m_stopped = false;
    int m_canRun = 0;
    // Of the current header, and of the subpackets after it.
    bool m_crc32 = false;
    std::array<uint8_t, 9> m_header{};
    size_t m_headerLength = 0;   // bytes, or hex digits in a hex header
    size_t m_headerNeeded = 0;
    // A hex header's CR and LF, skipped before a subpacket that follows it.
    int m_trailer = 0;
    SubpacketEnd m_end = SubpacketEnd::ZCRCE;
    std::array<uint8_t, 4> m_crc{};
    size_t m_crcLength = 0;
    std::array<uint8_t, zmodem::kMaxSubpacket> m_data{};
    size_t m_length = 0;
};
