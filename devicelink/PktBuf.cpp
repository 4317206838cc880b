/*
 * Receives and sends frames of the serial link. RxAppend takes an incoming frame's unstuffed
 * characters one by one into the shared RxPkt and RxBuf, decoding the six header bytes and
 * checking the two-byte checksum at the position the length field gives. TxCommand builds a
 * command frame with FrameText, echoing the packet number of the last received frame, and writes
 * it until an acknowledgement sets PktAccepted. Init must run at each DLE STX before that frame's
 * characters are appended.
 */
#include "devicelink/PktBuf.h"

#include "devicelink/fComm.h"

#include <algorithm>

PktBuf RxPkt;
RxText RxBuf;

namespace {
// The wait after every send of a command frame; an acknowledgement arriving in it is recorded.
constexpr std::int16_t AckWaitMs = 500;
constexpr int Sends = 3;
// Ticks of the link's 55 ms clock without a command before the next stay-alive query.
constexpr std::int16_t StayAliveTicks = 23;
}  // namespace

std::uint8_t RxText::at(int position) const
{
    // Positions count from 1, so position 1 is chars_[0], and positions 0 and 1025 read as 0.
    return position >= 1 && position <= Capacity ? chars_[position - 1] : 0;
}

void RxText::put(int position, std::uint8_t c)
{
    if (position >= 1 && position <= Capacity)
        chars_[position - 1] = c;
}

QByteArray RxText::mid(int first, int last) const
{
    QByteArray text;
    for (int p = std::max(first, 1); p <= std::min(last, Capacity); ++p)
        text.append(static_cast<char>(chars_[p - 1]));
    return text;
}

void PktBuf::Init()
{
    InCount = 0;
    // The opening DLE STX count in the checksum but never reach RxAppend, so the sum starts at
    // 0x10 + 0x12 = 0x22.
    ChkSum = Frame::Dle + Frame::Stx;
    ValidPkt = 0;
    ValidHead = 0;
}

void PktBuf::RxAppend(std::uint8_t b)
{
    // A frame (or noise between frames) longer than the receive buffer: the rest is dropped until
    // the next DLE STX. No reply is that long, so such a frame never validates.
    if (InCount >= RxText::Capacity)
        return;

    switch (InCount) {
    case 0: Ver = b; break;
    case 1: length = static_cast<std::uint16_t>(b * 256); break;
    case 2: length = static_cast<std::uint16_t>(length + b); break;
    case 3: PktNo = static_cast<std::uint16_t>(b * 256); break;
    case 4: PktNo = static_cast<std::uint16_t>(PktNo + b); break;
    case 5:
        cmd = b;
        ValidHead = 1;
        break;
    default: break;
    }
    // The length field counts the payload plus 3 and the payload starts at index 6. For example, a
    // 4-byte payload gives length 7, payload at indices 6 to 9 and the checksum at 10 and 11.
    const int end = int(length) + 3;  // index of the first checksum byte
    if (ValidHead == 1 && InCount == end)
        rxCheck_ = b * 256u;
    if (ValidHead == 1 && InCount == end + 1) {
        rxCheck_ = (rxCheck_ + b) % 65536u;
        if (rxCheck_ == ChkSum % 65536u)
            ValidCheck = 1;
    }
    // Only header and payload bytes are summed; the two checksum bytes stay out of the sum they
    // are compared with.
    if (InCount < end)
        ChkSum += b;
    RxBuf.put(InCount + 1, b);
    ++InCount;
}

QByteArray PktBuf::FrameText(std::uint8_t code, const QByteArray& Pkt, std::int16_t PktLen, QByteArray& sumHigh,
                             QByteArray& sumLow) const
{
    const int len = PktLen + 3;
    const std::uint8_t header[] = {Frame::Dle,
                                   Frame::Stx,
                                   0x01,
                                   static_cast<std::uint8_t>(len / 256),
                                   static_cast<std::uint8_t>(len % 256),
                                   static_cast<std::uint8_t>(PktNo / 256),
                                   static_cast<std::uint8_t>(PktNo % 256),
                                   code};
    QByteArray text(reinterpret_cast<const char*>(header), sizeof header);
    std::uint32_t sum = 0;
    for (int i = 0; i < PktLen && i < Pkt.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(Pkt[i]);
        sum += b;
        // Only payload bytes are doubled; the sum takes each byte once, unstuffed, as the receiver
        // counts it.
        if (b == Frame::Dle)
            text.append(static_cast<char>(Frame::Dle));
        text.append(static_cast<char>(b));
    }
    for (std::uint8_t h : header)
        sum += h;
    sum %= 65536u;

    auto stuffed = [](std::uint8_t b) {
        QByteArray one(1, static_cast<char>(b));
        if (b == Frame::Dle)
            one.append(static_cast<char>(Frame::Dle));
        return one;
    };
    sumHigh = stuffed(static_cast<std::uint8_t>(sum / 256));
    sumLow = stuffed(static_cast<std::uint8_t>(sum % 256));
    return text;
}

std::uint8_t PktBuf::TxCommand(std::uint8_t code, const QByteArray& Pkt, std::int16_t PktLen)
{
    fComm& link = fComm::Instance();
    // Restarts the stay-alive count at 23 ticks, about 1.3 s of the 55 ms clock.
    link.StayAliveTmrCount = StayAliveTicks;
    const fComm::CommandScope busy(link);

    QByteArray sumHigh, sumLow;
    const QByteArray text = FrameText(code, Pkt, PktLen, sumHigh, sumLow);
    const QByteArray dle(1, static_cast<char>(Frame::Dle));
    const QByteArray etx(1, static_cast<char>(Frame::Etx));

    PktAccepted = 0;
    // An unanswered command costs three sends with 500 ms each, 1.5 s in all. The loop stops after
    // the first wait in which PktAccepted became nonzero.
    for (int tries = 0; tries < Sends && PktAccepted == 0; ++tries) {
        link.MSComm1.Output(text);
        link.MSComm1.Output(sumHigh);
        link.MSComm1.Output(sumLow);
        link.MSComm1.Output(dle);
        link.MSComm1.Output(etx);
        link.delay(AckWaitMs);
    }
    return PktAccepted;
}
