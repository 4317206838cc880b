// Every include points down: app -> editor -> devicelink -> core -> platform. A file that reaches
// up (the channel core naming a window, say, or a device-link window reading the main window)
// would tie a lower layer to a higher one.

#include "tests/support/TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(Layering, IncludesPointDown)
{
    const struct {
        const char* folder;
        QStringList above;
    } layers[] = {
        {"platform", {"core/", "editor/", "devicelink/", "app/"}},
        {"core", {"editor/", "devicelink/", "app/"}},
        {"devicelink", {"editor/", "app/"}},
        {"editor", {"app/"}},
    };
    // An #include, or a form's custom-widget header (the code generated from the form includes it).
    const QRegularExpression include(
        QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\"|<header>\\s*([^<\\s]+)\\s*</header>"),
        QRegularExpression::MultilineOption);
    int files = 0;
    for (const auto& layer : layers) {
        QDirIterator it(SourceDir() + "/" + layer.folder, {"*.h", "*.cpp", "*.ui"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            ++files;
            for (auto m = include.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();) {
                const QRegularExpressionMatch match = m.next();
                const QString target = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
                for (const QString& up : layer.above)
                    EXPECT_FALSE(target.startsWith(up)) << file.fileName().toStdString() << " includes "
                                                        << target.toStdString();
            }
        }
    }
    EXPECT_GT(files, 50);
}
