/*
 * Exercises the directory catalog kept in a folder's ldrf.cat, the translation of Windows-style
 * paths to the spelling found on disk, and the test of whether the program was started as a
 * server. The catalog cases change the list through one object, then open the folder again through
 * a new object to show that the list was saved. The path and start-mode cases are tables of input
 * and expected result.
 */
#include "platform/ldrfcatalog/LdrfCatalog.h"
#include "platform/startmode/StartMode.h"
#include "platform/winpath/WinPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LdrfCatalog, DirectoriesPersistAndCompareWithoutCaseOrFinalSeparator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Types")));
    // The folder was made as "Types" but is named here in another case with a backslash, so
    // opening has to find it on disk.
    const QString folder = dir.path() + "\\types";  // found in another case
    {
        auto catalog = CreateLdrfCatalog("ILONMarkDvcRsrc.LdrfCatalog.1");
        ASSERT_TRUE(catalog);
        std::int32_t flags = 0, handle = 0;
        ASSERT_EQ(catalog->OpenCatalog(folder, flags, handle), LdrfResult::Ok);
        EXPECT_EQ(catalog->CatalogAddDir(handle, "C:\\LonWorks\\types\\User\\Oru\\Hovim\\"), LdrfResult::Ok);
        EXPECT_EQ(catalog->CatalogAddDir(handle, "/x/types/user/ORU/"), LdrfResult::Ok);
        // This differs from the line above only in case and the final separator, so it counts as
        // the same directory.
        EXPECT_EQ(catalog->CatalogAddDir(handle, "/X/TYPES/USER/oru"), LdrfResult::AlreadyInCatalog);
        EXPECT_EQ(catalog->CloseCatalog(handle), LdrfResult::Ok);
        // Once CloseCatalog has returned, the handle is no longer accepted.
        EXPECT_EQ(catalog->CatalogAddDir(handle, "/y"), LdrfResult::BadHandle);
    }
    // A fresh object opening the same folder must find the two directories written through the
    // first one.
    auto catalog = CreateLdrfCatalog("ILONMarkDvcRsrc.LdrfCatalog.1");
    std::int32_t flags = 0, handle = 0;
    ASSERT_EQ(catalog->OpenCatalog(folder, flags, handle), LdrfResult::Ok);
    std::int32_t info[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(catalog->GetCatalogInfo(handle, info[0], info[1], info[2], info[3], info[4], info[5]), LdrfResult::Ok);
    EXPECT_EQ(info[1], 2);
    QString text;
    // Directories are read by index from 0, so index 1 is the second one added and index 2 is past
    // the end of two.
    ASSERT_EQ(catalog->CatalogGetDir(handle, 1, text), LdrfResult::Ok);
    EXPECT_EQ(text, "/x/types/user/ORU/");
    EXPECT_EQ(catalog->CatalogGetDir(handle, 2, text), LdrfResult::NoSuchIndex);
    // Removal matches the first entry despite the changed case and the missing final backslash;
    // after it, the other entry moves to index 0.
    EXPECT_EQ(catalog->CatalogRmvDir(handle, "c:\\lonworks\\TYPES\\User\\Oru\\Hovim"), LdrfResult::Ok);
    EXPECT_EQ(catalog->CatalogRmvDir(handle, "c:\\lonworks\\TYPES\\User\\Oru\\Hovim"), LdrfResult::NotInCatalog);
    EXPECT_EQ(catalog->CatalogRefresh(handle), LdrfResult::Ok);
    ASSERT_EQ(catalog->CatalogGetDir(handle, 0, text), LdrfResult::Ok);
    EXPECT_EQ(text, "/x/types/user/ORU/");

    EXPECT_FALSE(CreateLdrfCatalog("Some.Other.Object"));
}

TEST(LdrfCatalog, MissingFolderAndDamagedCatalogFailToOpen)
{
    QTemporaryDir dir;
    LdrfCatalog catalog;
    std::int32_t flags = 0, handle = 0;
    EXPECT_EQ(catalog.OpenCatalog(dir.filePath("Types"), flags, handle), LdrfResult::NoCatalogFolder);
    QDir().mkpath(dir.filePath("Types"));
    QFile file(dir.filePath("Types/ldrf.cat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("something else\n/a\n");
    file.close();
    // A catalog file that does not begin as the catalog expects fails to open, and the check below
    // shows it is left unchanged.
    EXPECT_EQ(catalog.OpenCatalog(dir.filePath("Types"), flags, handle), LdrfResult::CorruptCatalog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "something else\n/a\n");
}

TEST(WinPath, ExistingPartsTakeTheSpellingOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("types/User/Oru")));
    struct Case {
        QString windows;
        QString native;
    } cases[] = {
        {dir.path() + "\\TYPES\\user\\ORU\\", dir.path() + "/types/User/Oru/"},
        {dir.path() + "\\types\\User\\Oru\\Hovim", dir.path() + "/types/User/Oru/Hovim"},
        {dir.path() + "\\Import\\Hovux20.xif", dir.path() + "/Import/Hovux20.xif"},
        {dir.path() + "/types//user", dir.path() + "/types/User"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativePath(c.windows), c.native) << c.windows.toStdString();
}

TEST(StartMode, BusActivationAndTheEmbeddingSwitchMeanAServerStart)
{
    // The variable is cleared first so the test run's own environment cannot sway the table.
    unsetenv("DBUS_STARTER_BUS_TYPE");
    struct Case {
        QStringList arguments;
        bool server;
    } cases[] = {
        {{"-Embedding"}, true}, {{"/Embedding"}, true}, {{"-embedding"}, true}, {{}, false},
        {{"/regplugin"}, false}, {{"-Embedding", "/regplugin"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartedByComServer(c.arguments), c.server) << c.arguments.join(' ').toStdString();
    // Once the bus variable is set, even "/regplugin" alone counts as a server start.
    setenv("DBUS_STARTER_BUS_TYPE", "session", 1);
    EXPECT_TRUE(StartedByComServer({"/regplugin"}));
    unsetenv("DBUS_STARTER_BUS_TYPE");
}
