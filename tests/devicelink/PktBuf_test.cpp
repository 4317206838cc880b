// The configuration-mode frame: what goes on the wire for a command, the acknowledgement and
// retries, and the receive state machine, byte for byte.

#include "devicelink/PktBuf.h"
#include "devicelink/fComm.h"
#include "tests/devicelink/MemoryPort.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray Hex(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(static_cast<char>(v));
    return b;
}

QByteArray Repeat(int value, int count) { return QByteArray(count, static_cast<char>(value)); }

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLink();
        port = &InstallMemoryPort();
        QString why;
        port->Open(QStringLiteral("memory"), why);
        fComm::Instance().SerialSetup();
    }
    void Receive(const QByteArray& bytes)
    {
        for (char c : bytes)
            fComm::Instance().ReceiveChar(static_cast<std::uint8_t>(c));
    }
    MemoryPort* port = nullptr;
};

}  // namespace

TEST_F(FrameTest, CommandFramesByteForByte)
{
    struct Case {
        const char* what;
        std::uint8_t code;
        QByteArray payload;
        std::uint16_t pktNo;
        QByteArray wire;
    };
    const std::vector<Case> cases = {
        {"query without payload", 5, {}, 0, Hex({0x10, 0x12, 0x01, 0x00, 0x03, 0x00, 0x00, 0x05, 0x00, 0x2B, 0x10, 0x03})},
        {"one payload byte", 9, Hex({1}), 0, Hex({0x10, 0x12, 0x01, 0x00, 0x04, 0x00, 0x00, 0x09, 0x01, 0x00, 0x31, 0x10, 0x03})},
        {"boot loader switch", 11, {}, 0, Hex({0x10, 0x12, 0x01, 0x00, 0x03, 0x00, 0x00, 0x0B, 0x00, 0x31, 0x10, 0x03})},
        {"payload 0x10 doubled, summed once", 8, Hex({0x0A, 0x00, 0x00, 0x10, 0x0A, 0x04, 0x00}), 0x0102,
         Hex({0x10, 0x12, 0x01, 0x00, 0x0A, 0x01, 0x02, 0x08, 0x0A, 0x00, 0x00, 0x10, 0x10, 0x0A, 0x04, 0x00, 0x00, 0x60, 0x10, 0x03})},
        {"length and packet bytes 0x10 go out once", 3, Repeat(0, 13), 0x1010,
         Hex({0x10, 0x12, 0x01, 0x00, 0x10, 0x10, 0x10, 0x03}) + Repeat(0, 13) + Hex({0x00, 0x56, 0x10, 0x03})},
        {"checksum low byte 0x10", 1, Hex({0xE8}), 0, Hex({0x10, 0x12, 0x01, 0x00, 0x04, 0x00, 0x00, 0x01, 0xE8, 0x01, 0x10, 0x10, 0x10, 0x03})},
        {"both checksum bytes 0x10", 3, Repeat(0xF0, 16) + Hex({0xD6}), 0,
         Hex({0x10, 0x12, 0x01, 0x00, 0x14, 0x00, 0x00, 0x03}) + Repeat(0xF0, 16) + Hex({0xD6, 0x10, 0x10, 0x10, 0x10, 0x10, 0x03})},
    };
    // The unit accepts at once, so each command is one send.
    port->Unit = [](const QByteArray& w) { return w == Hex({0x03}) ? Hex({0x10, 0x06}) : QByteArray(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port->writes.clear();
        RxPkt.PktNo = c.pktNo;
        EXPECT_EQ(RxPkt.TxCommand(c.code, c.payload, static_cast<std::int16_t>(c.payload.size())), 1);
        EXPECT_EQ(port->Written().toHex(' '), c.wire.toHex(' '));
        // Header and payload, checksum high, checksum low, DLE, ETX: five writes.
        EXPECT_EQ(port->writes.size(), 5);
    }
}

TEST_F(FrameTest, AcknowledgementAndRetries)
{
    struct Case {
        const char* what;
        QList<QByteArray> answers;  // answer to the 1st, 2nd, 3rd send
        int sends;
        std::uint8_t result;
    };
    const std::vector<Case> cases = {
        {"ACK in the first wait", {Hex({0x10, 0x06})}, 1, 1},
        {"NAK, then ACK", {Hex({0x10, 0x15}), Hex({0x10, 0x06})}, 2, 1},
        {"silence", {}, 3, 0},
        {"NAK three times", {Hex({0x10, 0x15}), Hex({0x10, 0x15}), Hex({0x10, 0x15})}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port->writes.clear();
        int sends = 0;
        port->Unit = [&](const QByteArray& w) {
            if (w != Hex({0x03}))
                return QByteArray();
            ++sends;
            return sends <= c.answers.size() ? c.answers[sends - 1] : QByteArray();
        };
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(RxPkt.TxCommand(5, {}, 0), c.result);
        EXPECT_EQ(sends, c.sends);
        // Every send is followed by its full 500 ms wait, accepted or not.
        EXPECT_GE(clock.elapsed(), 500 * c.sends - 5);
        EXPECT_EQ(fComm::Instance().StayAliveTmrCount, 23);
    }
}

TEST_F(FrameTest, ReceiveMachine)
{
    // A reply frame of code 6, packet number 0x0203, payload 10 00 FF: the payload 0x10 comes
    // doubled. Sum: 0x22 + 1 + 0 + 6 + 2 + 3 + 6 + 0x10 + 0 + 0xFF = 0x143.
    const QByteArray good = Hex({0x10, 0x12, 0x01, 0x00, 0x06, 0x02, 0x03, 0x06, 0x10, 0x10, 0x00, 0xFF, 0x01, 0x43, 0x10, 0x03});
    QByteArray badSum = good;
    badSum[13] = 0x44;
    // 300 payload bytes of 0xFF: the sum passes 65535 and is compared modulo 65536.
    QByteArray big = Hex({0x10, 0x12, 0x01, 0x01, 0x2F, 0x00, 0x01, 0x04}) + Repeat(0xFF, 300);
    const unsigned bigSum = (0x22 + 1 + 0x01 + 0x2F + 0x00 + 0x01 + 0x04 + 300 * 0xFF) % 65536;
    big += Hex({int(bigSum >> 8), int(bigSum & 0xFF), 0x10, 0x03});
    ASSERT_GT(0x22 + 300 * 0xFF, 65535);

    struct Case {
        const char* what;
        QByteArray wire;
        std::uint8_t validPkt;
        QByteArray answer;  // what the program sends back
        std::uint16_t pktNo;
        QByteArray payload;  // RxBuf from position 7 on
    };
    const std::vector<Case> cases = {
        {"stuffed DLE in the payload", good, 1, Hex({0x10, 0x06}), 0x0203, Hex({0x10, 0x00, 0xFF})},
        {"bad checksum", badSum, 0, Hex({0x10, 0x15}), 0x0203, {}},
        {"sum over 65535", big, 1, Hex({0x10, 0x06}), 0x0001, Repeat(0xFF, 300)},
        {"noise outside frames", Repeat(0x41, 40) + Hex({0x10, 0x33, 0x7F}) + good + Repeat(0x55, 7), 1, Hex({0x10, 0x06}), 0x0203,
         Hex({0x10, 0x00, 0xFF})},
        {"a flood past 1024 before the frame", Repeat(0x5A, 5000) + good, 1, Hex({0x10, 0x06}), 0x0203, Hex({0x10, 0x00, 0xFF})},
        {"a frame cut off by a new DLE STX", good.left(8) + good, 1, Hex({0x10, 0x06}), 0x0203, Hex({0x10, 0x00, 0xFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RxPkt = PktBuf{};
        fComm::Instance().LastChr = 0;
        port->writes.clear();
        Receive(c.wire);
        EXPECT_EQ(RxPkt.ValidPkt, c.validPkt);
        EXPECT_EQ(port->Written().toHex(' '), c.answer.toHex(' '));
        EXPECT_EQ(RxPkt.ValidCheck, 0);
        EXPECT_EQ(RxPkt.PktNo, c.pktNo);
        if (!c.payload.isEmpty()) {
            EXPECT_EQ(RxBuf.mid(7, int(RxPkt.length) + 3).toHex(' '), c.payload.toHex(' '));
        }
    }
}

TEST_F(FrameTest, FloodNeverWritesPastTheBuffer)
{
    // Noise with no frame at all: the count stops at the buffer's capacity, the last character
    // position holds noise and nothing beyond it exists to be written.
    Receive(Repeat(0x5A, 70000));
    EXPECT_EQ(RxPkt.InCount, 1024);
    EXPECT_EQ(RxBuf.at(1024), 0x5A);
    EXPECT_EQ(RxPkt.ValidPkt, 0);
    // A frame after the flood is taken normally.
    Receive(Hex({0x10, 0x12, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x27, 0x10, 0x03}));
    EXPECT_EQ(RxPkt.ValidPkt, 1);
    EXPECT_EQ(RxPkt.InCount, 8);
}

TEST_F(FrameTest, AcknowledgementsAndStrayEscapes)
{
    Receive(Hex({0x10, 0x06}));
    EXPECT_EQ(RxPkt.PktAccepted, 1);
    Receive(Hex({0x10, 0x15}));
    EXPECT_EQ(RxPkt.PktAccepted, 0);
    // DLE with an unknown second byte: both dropped, nothing taken into the frame.
    RxPkt.Init();
    Receive(Hex({0x10, 0x44}));
    EXPECT_EQ(RxPkt.InCount, 0);
    EXPECT_EQ(fComm::Instance().LastChr, 0);
    Receive(Hex({0x10}));
    EXPECT_EQ(fComm::Instance().LastChr, 16);
}

TEST_F(FrameTest, PacketNumberEchoesTheLastFrameReceived)
{
    port->Unit = [](const QByteArray& w) { return w == Hex({0x03}) ? Hex({0x10, 0x06}) : QByteArray(); };
    RxPkt.TxCommand(7, {}, 0);
    EXPECT_EQ(port->writes.first().mid(5, 2), Hex({0, 0}));
    Receive(Hex({0x10, 0x12, 0x01, 0x00, 0x03, 0x12, 0x34, 0x00, 0x00, 0x6C, 0x10, 0x03}));
    ASSERT_EQ(RxPkt.ValidPkt, 1);
    port->writes.clear();
    RxPkt.TxCommand(7, {}, 0);
    EXPECT_EQ(port->writes.first().mid(5, 2), Hex({0x12, 0x34}));
}
