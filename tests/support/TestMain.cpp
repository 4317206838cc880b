// The one main of every test program: GoogleTest takes its flags first, then the tests get a
// QApplication, on the offscreen platform unless the caller chose another.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char* argv[])
{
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
