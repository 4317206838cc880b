// The six exports: opening and closing the port, starting a load, the status channel between the
// polling caller and the worker, stopping, and the timed pause.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "flashloader/LoaderState.h"
#include "flashloader/Pyrolink.h"
#include "platform/registry/Registry.h"
#include "tests/flashloader/FakeUnitTest.h"

namespace {

class StatusChannel : public FakeUnitTest {};

TEST_F(StatusChannel, PortThatCannotBeOpened)
{
    TakeMessageBoxes();
    EXPECT_EQ(InitCom("/nonexistent/ttyX"), 1);
    const auto boxes = TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to open port /nonexistent/ttyX");
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(GetDllStatus(nullptr, nullptr), 0xFF);
    SetDllStatus(0);  // nothing changes the end
    EXPECT_EQ(GetDllStatus(nullptr, nullptr), 0xFF);

    // A load without an open port ends at once with an error.
    const LoadOutcome outcome = RunLoad(WriteScript(path("script.ldr"), {"gb 1"}));
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.boxTitle(), "Error");
    EXPECT_EQ(outcome.boxText(), "No port open");
}

TEST_F(StatusChannel, ComPortsThroughTheSerialDeviceMap)
{
    qputenv("KESTRA_FIN_REGISTRY", dir.filePath("registry").toLocal8Bit());
    qputenv("KESTRA_FIN_SERIAL_SCAN", "0");
    ASSERT_EQ(kfreg::RegisterPort(unit.port(), 7), kfreg::Status::Ok);
    EXPECT_EQ(LoadThrough("COM7:", WriteScript(path("script.ldr"), {"gb 1"})).boxText(), "Update Complete");
    unit.waitForRequests(1);
    EXPECT_EQ(unit.rawRequests(), std::vector<std::string>{WireRequest("\x01", 0x0A)});
    EXPECT_EQ(InitCom("COM8:"), 1);
    EXPECT_EQ(TakeMessageBoxes().at(0).text, "Unable to open port COM8:");
    qunsetenv("KESTRA_FIN_REGISTRY");
    qunsetenv("KESTRA_FIN_SERIAL_SCAN");
}

TEST_F(StatusChannel, SecondInitComReplacesThePort)
{
    FakeUnit other;
    ASSERT_EQ(InitCom(unit.port().c_str()), 0);
    ASSERT_EQ(InitCom(other.port().c_str()), 0);
    EXPECT_EQ(RunLoad(WriteScript(path("script.ldr"), {"gb 1"})).boxText(), "Update Complete");
    CloseCom();
    other.waitForRequests(1);
    EXPECT_EQ(other.rawRequests().size(), 1u);
    EXPECT_TRUE(unit.rawRequests().empty());
}

TEST_F(StatusChannel, StatusTextIsCountedAndCut)
{
    // "Programing file " and a name of 180 characters: the caller gets the first 127.
    const QString name = path(QString(180 - path("").size(), 'n'));
    WriteBytes(name, "S00600004844521B\r\nS9030000FC\r\n");
    ASSERT_EQ(Run({"sr " + name + " 0 4 0"}).boxText(), "Update Complete");

    alignas(4) char buffer[4 + 128];
    std::memset(buffer, 'x', sizeof buffer);
    std::uint8_t progress = 0xAA;
    EXPECT_EQ(GetDllStatus(buffer + 4, &progress), 0xFF);
    std::uint32_t length = 0;
    std::memcpy(&length, buffer, 4);
    EXPECT_EQ(length, 127u);
    EXPECT_EQ(std::string(buffer + 4), ("Programing file " + name.toLower().toStdString()).substr(0, 127));
    EXPECT_EQ(progress, 0);
}

TEST_F(StatusChannel, StopRequestEndsTheAnsweredPacket)
{
    WriteBytes(path("image.s19"), "S00600004844521B\r\nS9030000FC\r\n");
    int packets = 0;
    unit.override = [&](const FakeUnit::Request& request, std::string&) {
        if (request.code == 0x02 && ++packets == 3)
            SetDllStatus(254);  // the caller cancels while the third packet is on its way
        return false;
    };
    const LoadOutcome outcome = Run({"sr " + path("image.s19") + " 0 1000 0", "gb 1"});
    EXPECT_EQ(outcome.boxTitle(), "Error");
    EXPECT_EQ(outcome.boxText(), "User Forced Termination");
    EXPECT_EQ(unit.packets().size(), 3u);
}

TEST_F(StatusChannel, StopRightAfterTheStartIsNotLost)
{
    ASSERT_EQ(InitCom(unit.port().c_str()), 0);
    TakeMessageBoxes();
    FlashLoad(0, WriteScript(path("script.ldr"), {"gb 1", "gb 2"}).c_str());
    SetDllStatus(254);  // most likely before the worker has even started
    const LoadOutcome outcome = PollLoad();
    CloseCom();
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxText(), "User Forced Termination");
    EXPECT_LE(unit.rawRequests().size(), 1u);
}

TEST_F(StatusChannel, OneLoadAtATime)
{
    unit.override = [](const FakeUnit::Request&, std::string& answer) {
        answer.clear();  // silent: the load waits a second for its reply
        return true;
    };
    ASSERT_EQ(InitCom(unit.port().c_str()), 0);
    FlashLoad(0, WriteScript(path("first.ldr"), {"e 100 1"}).c_str());
    const LoadOutcome outcome = RunLoad(WriteScript(path("second.ldr"), {"gb 1"}));
    CloseCom();
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxText(), "Communications Timeout Error");
    EXPECT_EQ(unit.rawRequests().size(), 1u);
}

TEST(StartingALoad, TwoThreadsAtOnceStartOneLoadAndTheOtherIsRefused)
{
    // Without a port every load ends at once with the box "No port open". The box stays open
    // until both calls of a round have returned, so the later call always meets a running load.
    QTemporaryDir dir;
    const std::string script = WriteScript(dir.filePath("empty.ldr"), {});
    CloseCom();
    TakeMessageBoxes();
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HoldMessageBoxes(true);
        std::latch together(2);
        const auto start = [&] {
            together.arrive_and_wait();
            FlashLoad(0, script.c_str());
        };
        std::thread first(start), second(start);
        first.join();
        second.join();
        HoldMessageBoxes(false);
        const LoadOutcome outcome = PollLoad();
        ASSERT_TRUE(outcome.finished);
        ASSERT_EQ(outcome.boxes.size(), 1u);
        EXPECT_EQ(outcome.boxText(), "No port open");
    }
}

TEST(StatusPoll, TextPublishedBetweenTheTwoReadsShowsOnTheNextPoll)
{
    // The worker's side as the library keeps it: a new text, then its mark unless a stop request
    // or the end stands in the status byte. The text "second" is published between the two reads
    // of one poll, whichever of them comes first.
    struct Channel {
        std::string text;
        std::uint8_t status = pyrolink::StatusRunning;
        std::string pending;
        void Publish(std::string newText)
        {
            text = std::move(newText);
            if ((status & 0x80) == 0)
                status = 1;
        }
        void AfterARead()
        {
            if (!pending.empty())
                Publish(std::exchange(pending, {}));
        }
    } channel;

    std::vector<std::string> shown;  // the texts the caller takes: status 1, then SetDllStatus(0)
    const auto poll = [&] {
        std::string copied;
        const std::uint8_t status = pyrolink::PollStatus(
            [&] {
                const std::uint8_t read = channel.status;
                channel.AfterARead();
                return read;
            },
            [&] {
                copied = channel.text;
                channel.AfterARead();
            });
        if (status == 1) {
            shown.push_back(copied);
            channel.status = 0;
        }
    };

    channel.Publish("first");
    poll();
    channel.pending = "second";
    poll();
    poll();
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
}

TEST(Delay, BlocksAtLeastTheGivenTime)
{
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t elapsed = C_Delay(250);
    EXPECT_GE(elapsed, 250u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_LT(C_Delay(0), 250u);
}

}  // namespace
