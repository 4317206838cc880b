// The run-time binding of the flash loader library and the host's message-box function that the
// library calls back.

#include "devicelink/PyrolinkBinding.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

namespace {

class PyrolinkBindingTest : public ::testing::Test {
protected:
    void TearDown() override { SetPyrolinkLibraryFile({}); }

    QTemporaryDir scratch;
    MsgBoxResponder responder;
};

TEST_F(PyrolinkBindingTest, LibraryIsLookedForInTheProgramsFolder)
{
    EXPECT_EQ(PyrolinkLibraryFile(), QDir(ProgramDir()).filePath(QStringLiteral("libpyrolink.so")));
    SetPyrolinkLibraryFile(QStringLiteral("/elsewhere/libpyrolink.so"));
    EXPECT_EQ(PyrolinkLibraryFile(), QStringLiteral("/elsewhere/libpyrolink.so"));
}

// A missing library or function: nothing bound, one error box naming what is missing; a later
// call tries again and reports again.
TEST_F(PyrolinkBindingTest, MissingLibraryOrFunctionIsReportedByName)
{
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
    ASSERT_TRUE(QFileInfo::exists(qtCore)) << qPrintable(qtCore);
    struct Case {
        QString file;
        QString named;
    };
    const Case cases[] = {
        {scratch.filePath(QStringLiteral("nowhere/libpyrolink.so")), QStringLiteral("nowhere/libpyrolink.so")},
        {qtCore, QStringLiteral("InitCom")},  // a library, but not one with the loader's functions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        responder.clear();
        SetPyrolinkLibraryFile(c.file);
        EXPECT_EQ(BindPyrolink(), nullptr);
        EXPECT_EQ(BindPyrolink(), nullptr);
        ASSERT_EQ(responder.boxes().size(), 2);
        EXPECT_EQ(responder.boxes().front().title, QStringLiteral("Error"));
        EXPECT_TRUE(responder.boxes().front().text.contains(c.named)) << qPrintable(responder.boxes().front().text);
        EXPECT_TRUE(PyrolinkBindError().contains(c.named));
        EXPECT_EQ(responder.beeps(), 2);
    }
}

// The library calls the host's box function by name from its worker thread: the box is shown on
// the GUI thread (where the responder sees it) while the worker waits for it to be closed.
TEST_F(PyrolinkBindingTest, LibraryBoxFromWorkerThreadIsShownOnTheGuiThread)
{
    using HostBox = void (*)(const char*, const char*);
    const auto hostBox = reinterpret_cast<HostBox>(dlsym(RTLD_DEFAULT, "PyrolinkHostMessageBox"));
    ASSERT_NE(hostBox, nullptr) << "the program does not export the message-box function";

    std::atomic<bool> done = false;
    std::thread worker([&] {
        hostBox("Update Complete", "Status");
        done = true;
    });
    // Until the GUI thread lets events run, the box is not shown and the worker waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done);
    EXPECT_TRUE(responder.boxes().isEmpty());
    // The GUI thread polls as the flash-loader window does during a load.
    for (int turn = 0; turn < 500 && !done; ++turn)
        WaitForEvents(20);
    worker.join();

    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes().front().title, QStringLiteral("Status"));
    EXPECT_EQ(responder.boxes().front().text, QStringLiteral("Update Complete"));

    // Called on the GUI thread itself (a port that does not open), the box shows directly.
    hostBox("Unable to open port COM4:", "Error");
    ASSERT_EQ(responder.boxes().size(), 2);
    EXPECT_EQ(responder.boxes().back().text, QStringLiteral("Unable to open port COM4:"));
}

}  // namespace
