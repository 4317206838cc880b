// The one main of every test program: GoogleTest takes its flags first, then the tests get a
// QApplication, on the offscreen platform unless the caller chose another.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The threads of this process, by id, as the kernel lists them: a thread leaves the list only
// once it has ended completely, its thread-local clean-up included.
std::vector<long> threadIds()
{
    std::vector<long> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.push_back(std::strtol(entry->d_name, nullptr, 10));
        closedir(dir);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<long>& threadsBeforeTheRun()
{
    static std::vector<long> ids;
    return ids;
}

// Qt's threads (a file dialog's gatherer, the global thread pool, the D-Bus connection) are
// detached: QThread::wait() returns once run() has ended, and the thread drops its own last
// reference to its QThreadData only afterwards, in its thread-local clean-up. When the program
// ends right behind such a thread, LeakSanitizer's exit-time scan can run while that reference
// is in flight and report Qt's thread data as lost. Registered before the application object and
// Qt's global objects exist, this runs after they are gone and before the scan: it waits, for a
// bounded time, until every thread begun during the run has ended.
void waitForTheThreadsOfTheRun()
{
    const std::vector<long>& before = threadsBeforeTheRun();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const auto begunDuringTheRun = [&before](long id) {
        return !std::binary_search(before.begin(), before.end(), id);
    };
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<long> now = threadIds();
        if (std::none_of(now.begin(), now.end(), begunDuringTheRun))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    threadsBeforeTheRun() = threadIds();
    std::atexit(waitForTheThreadsOfTheRun);
    ::testing::InitGoogleTest(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Windows that live as long as the program (such as the hidden host of the LNS object
    // server) go while the application object still exists, as the program's own end does.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->parentWidget() == nullptr)
            windows << window;
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    return result;
}
