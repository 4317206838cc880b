// Every include points down: app -> editor, devicelink -> core -> platform. A file that reaches
// up (the channel core naming a window, say) would tie a lower layer to a higher one.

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
        {"editor", {"app/"}},
        {"devicelink", {"app/"}},
    };
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    int files = 0;
    for (const auto& layer : layers) {
        QDirIterator it(SourceDir() + "/" + layer.folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            ++files;
            for (auto m = include.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();) {
                const QString target = m.next().captured(1);
                for (const QString& up : layer.above)
                    EXPECT_FALSE(target.startsWith(up)) << file.fileName().toStdString() << " includes "
                                                        << target.toStdString();
            }
        }
    }
    EXPECT_GT(files, 50);
}
