#pragma once
// The packet buffer of the serial configuration-mode link: the state of the frame being
// received and the sending of one command frame with its retries.
//
// Frame on the wire: DLE STX, version, length (2), packet number (2), code, payload, checksum (2),
// DLE ETX. DLE is 0x10, STX 0x12 (not ASCII's 0x02), ETX 0x03. The checksum is the 16-bit sum of
// the unstuffed bytes from the first DLE to the last payload byte. A payload or checksum byte
// 0x10 is sent twice; header bytes never are. Acknowledgements DLE ACK (10 06) and DLE NAK (10 15)
// stand outside frames.

#include <QByteArray>

#include <array>
#include <cstdint>

namespace Frame {
inline constexpr std::uint8_t Dle = 0x10;
inline constexpr std::uint8_t Stx = 0x12;
inline constexpr std::uint8_t Etx = 0x03;
inline constexpr std::uint8_t Ack = 0x06;
inline constexpr std::uint8_t Nak = 0x15;
}  // namespace Frame

// The unstuffed characters of the frame being received, from the version byte on, counted from
// 1: 1 version, 2-3 length, 4-5 packet number, 6 code, 7 onwards the payload, then the checksum.
// Fixed at 1024 characters; nothing is ever stored beyond them.
class RxText {
public:
    static constexpr int Capacity = 1024;
    std::uint8_t at(int position) const;  // 0 outside 1..1024
    void put(int position, std::uint8_t c);  // ignored outside 1..1024
    // Characters first..last (clipped to the buffer) as text.
    QByteArray mid(int first, int last) const;

private:
    std::array<std::uint8_t, Capacity> chars_{};
};

class PktBuf {
public:
    std::int16_t InCount = 0;       // characters taken into the current frame since DLE STX
    std::uint8_t Ver = 0;           // version byte of the last received frame
    std::uint16_t length = 0;       // length field of the last received frame
    std::uint16_t PktNo = 0;        // packet number of the last received frame; echoed when sending
    std::uint8_t cmd = 0;           // reply code of the last received frame
    std::uint32_t ChkSum = 0;       // running sum of the frame being received
    std::uint8_t ValidHead = 0;     // the six header bytes are in
    std::uint8_t ValidCheck = 0;    // the received checksum matched
    std::uint8_t ValidPkt = 0;      // a whole frame with a matching checksum was acknowledged
    std::uint8_t PktAccepted = 0;   // the unit acknowledged (1) or refused (0) the last frame sent

    // Starts a new received frame: the DLE STX that opened it is already summed.
    void Init();
    // Takes one unstuffed character of the current frame.
    void RxAppend(std::uint8_t c);
    // Sends command `cmd` with the first PktLen characters of Pkt as payload, up to three times,
    // waiting the full 500 ms after each send. Returns PktAccepted.
    std::uint8_t TxCommand(std::uint8_t cmd, const QByteArray& Pkt, std::int16_t PktLen);

    // The frame as TxCommand writes it: header and payload, checksum, DLE ETX (the port gets
    // these pieces as separate writes).
    QByteArray FrameText(std::uint8_t cmd, const QByteArray& Pkt, std::int16_t PktLen, QByteArray& sumHigh,
                         QByteArray& sumLow) const;

private:
    std::uint32_t rxCheck_ = 0;  // checksum value received in the current frame
};

// The one packet buffer, shared by the serial link and the serial ping.
extern PktBuf RxPkt;
// The receive buffer the packet buffer fills and the commands read their replies from.
extern RxText RxBuf;
