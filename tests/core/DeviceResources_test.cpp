/*
 * Checks how InstallDeviceResourcesFrom copies the shipped files from a program folder into the
 * LonWorks folder the registry names. The interface file goes into Import, the four resource files
 * into types/User/Oru and the converter into bin; the resource folder is then entered in the
 * LonMark resource catalog. Each test works in its own registry and LonWorks folder, with a
 * temporary program folder filled by SetUp. The results are read from the boxes and beeps the
 * responder records and from the files on disk. Several tests run a table of cases in one loop, so
 * state left by one case carries into the next unless the case undoes it.
 */
#include "core/CRegistry.h"
#include "core/DeviceResources.h"
#include "platform/ldrfcatalog/LdrfCatalog.h"
#include "platform/ui/MsgBox.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// Every test's program folder starts with these five files, copied from the folder of the test
// binary.
const QStringList ShippedFiles = {"Hovux20.xif", "Oru.enu", "Oru.fmt", "Oru.fpt", "Oru.typ"};

// A LonWorks folder of a test's own and a program folder with the five shipped files.
class DeviceResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        lonWorks_ = scoped_.lonWorksDir();
        for (const QString& f : ShippedFiles)
            ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/" + f, program_.filePath(f))) << f.toStdString();
    }
    // The directories listed in the catalog under L/Types (on disk "types", any case).
    QStringList catalogDirs() const
    {
        QFile f(lonWorks_ + "/types/" + LdrfCatalog::FileName);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {"<no catalog>"};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.removeFirst();
        return lines;
    }
    void writeCatalog(const QStringList& dirs) const
    {
        QDir().mkpath(lonWorks_ + "/types");
        QFile f(lonWorks_ + "/types/" + LdrfCatalog::FileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        // The catalog holds the header line, then one directory per line, each ending in a
        // newline.
        f.write(("LDRF CATALOG 1\n" + dirs.join('\n') + "\n").toUtf8());
    }
    // This is the entry as the install writes it: the LonWorks path as the registry gives it, then
    // backslash separators, "user\ORU" and a trailing backslash. It therefore differs from the
    // on-disk path types/User/Oru.
    QString resourceFolder() const { return lonWorks_ + "\\types\\user\\ORU\\"; }

    ScopedRegistry scoped_;
    QTemporaryDir program_;
    QString lonWorks_;
};

}  // namespace

TEST_F(DeviceResources, InstallsTheFilesAndRegistersTheFolderOnceWhenRunTwice)
{
    MsgBoxResponder responder;
    EXPECT_TRUE(InstallDeviceResourcesFrom(program_.path()));
    EXPECT_TRUE(responder.boxes().isEmpty());
    EXPECT_TRUE(QFile::exists(lonWorks_ + "/Import/Hovux20.xif"));
    for (const char* f : {"Oru.enu", "Oru.fmt", "Oru.fpt", "Oru.typ"})
        EXPECT_TRUE(QFile::exists(lonWorks_ + "/types/User/Oru/" + f)) << f;
    EXPECT_EQ(catalogDirs(), QStringList{resourceFolder()});

    // A second run overwrites the files and still lists the folder once.
    QFile changed(program_.filePath("Oru.typ"));
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("; changed\n");
    changed.close();
    EXPECT_TRUE(InstallDeviceResourcesFrom(program_.path()));
    QFile installed(lonWorks_ + "/types/User/Oru/Oru.typ");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(installed.readAll().endsWith("; changed\n"));
    EXPECT_EQ(catalogDirs(), QStringList{resourceFolder()});
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_F(DeviceResources, FoldersInAnotherCaseAreUsedNotDuplicated)
{
    // The test puts existing folders in other letter cases in the way. On a case-sensitive disk,
    // the checks below tell apart reusing these folders from creating new ones.
    QDir().mkpath(lonWorks_ + "/TYPES/USER/ORU");
    QDir().mkpath(lonWorks_ + "/import");
    MsgBoxResponder responder;
    InstallDeviceResourcesFrom(program_.path());
    EXPECT_TRUE(QFile::exists(lonWorks_ + "/TYPES/USER/ORU/Oru.enu"));
    EXPECT_TRUE(QFile::exists(lonWorks_ + "/import/Hovux20.xif"));
    EXPECT_FALSE(QFile::exists(lonWorks_ + "/types"));
    EXPECT_FALSE(QFile::exists(lonWorks_ + "/Import"));
    // The catalog is written into the existing TYPES folder as well.
    EXPECT_TRUE(QFile::exists(lonWorks_ + "/TYPES/" + LdrfCatalog::FileName));
}

TEST_F(DeviceResources, CatalogCases)
{
    // This is an entry for the older Hovim folder, in the same backslash form as resourceFolder.
    const QString hovimListed = lonWorks_ + "\\types\\User\\Oru\\Hovim\\";
    struct Case {
        const char* what;
        QStringList before;
        QStringList after;
    } cases[] = {
        {"empty catalog", {}, {resourceFolder()}},
        {"already listed (other case): stays as it is listed",
         {resourceFolder().toUpper(), "/other/folder\\"}, {resourceFolder().toUpper(), "/other/folder\\"}},
        {"old Hovim entry removed, other entries kept", {"/other/folder\\", hovimListed}, {"/other/folder\\", resourceFolder()}},
        {"old Hovim entry removed also when the folder is listed",
         {resourceFolder(), hovimListed.toLower()}, {resourceFolder()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeCatalog(c.before);
        // The Hovim folder and one file in it are recreated for every case, because a case that
        // lists it is expected to delete it.
        QDir().mkpath(lonWorks_ + "/types/User/Oru/Hovim");
        QFile old(lonWorks_ + "/types/User/Oru/Hovim/Hovim.typ");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        // Whether Hovim was listed is decided case-insensitively, matching the last case, where
        // the entry is lower-case and is still removed.
        const bool hovimListedBefore = c.before.join('|').contains("Hovim", Qt::CaseInsensitive);

        MsgBoxResponder responder;
        InstallDeviceResourcesFrom(program_.path());
        EXPECT_TRUE(responder.boxes().isEmpty());
        EXPECT_EQ(catalogDirs(), c.after);
        // The old folder goes with its files only when the catalog listed it.
        EXPECT_EQ(QFile::exists(lonWorks_ + "/types/User/Oru/Hovim"), !hovimListedBefore);
    }
}

TEST_F(DeviceResources, ACopyThatFailsIsReportedByItsCauseAndTheOthersStillCopied)
{
    const QString installed = lonWorks_ + "/types/User/Oru/Oru.fmt";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString text;  // the box's text, or its start (followed by the system's reason) when `reason`
        bool reason;
    } cases[] = {
        {"a folder stands where the copy goes", [&] { QDir().mkpath(installed); },
         "Unable to copy file " + program_.filePath("Oru.fmt") + " to " + installed + ": cannot write the copy: ", true},
        {"the source is missing",
         [&] {
             // Case one's folder is removed first, so that in case two only the missing source can
             // cause the failure.
             QDir(installed).removeRecursively();
             QFile::remove(program_.filePath("Oru.fmt"));
         },
         "Unable to find file " + program_.filePath("Oru.fmt"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        MsgBoxResponder responder;
        EXPECT_FALSE(InstallDeviceResourcesFrom(program_.path()));
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes()[0].title, "File Copy Error");
        const QString text = responder.boxes()[0].text;
        // When a system reason follows the text, only the known prefix is compared. The next check
        // then requires that something follows exactly in that case.
        EXPECT_EQ(c.reason ? text.left(c.text.size()) : text, c.text);
        EXPECT_EQ(c.reason, text.size() > c.text.size()) << text.toStdString();
        EXPECT_EQ(responder.boxes()[0].icon, MsgIcon::None);
        EXPECT_EQ(responder.beeps(), 1);
        EXPECT_TRUE(QFile::exists(lonWorks_ + "/types/User/Oru/Oru.typ"));
        EXPECT_FALSE(QFileInfo(installed).isFile());
        // The catalog is still written even though one copy failed.
        EXPECT_EQ(catalogDirs(), QStringList{resourceFolder()});
    }
}

TEST_F(DeviceResources, ADiskThatFillsLeavesEachFileAsItWasAndSaysSo)
{
    // Sizes of the shipped files: Oru.enu 232, Oru.fmt 582, Oru.fpt 687, Oru.typ 832, the
    // interface file 1902 bytes; the catalog under 200 bytes.
    struct Case {
        const char* what;
        // This is a per-file size limit in bytes that applies while fullDisk is in scope. The
        // expected texts show that writes beyond it fail with EFBIG.
        rlim_t room;
        QStringList copied;  // the files that fit; the others keep what they held before
        bool catalogFits;
    } cases[] = {
        {"no file fits", 16, {}, false},
        {"the small files fit", 600, {"Oru.enu", "Oru.fmt"}, true},
    };
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QString oru = lonWorks_ + "/types/User/Oru/";
    const QMap<QString, QString> installedAs = {{"Hovux20.xif", lonWorks_ + "/Import/Hovux20.xif"},
                                                {"Oru.enu", oru + "Oru.enu"}, {"Oru.fmt", oru + "Oru.fmt"},
                                                {"Oru.fpt", oru + "Oru.fpt"}, {"Oru.typ", oru + "Oru.typ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing but the "old" files and the empty catalog written below.
        QDir(lonWorks_).removeRecursively();
        // An earlier installation left files of its own, a small catalog among them.
        for (const QString& installed : installedAs) {
            QDir().mkpath(QFileInfo(installed).path());
            QFile old(installed);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        writeCatalog({});
        const QByteArray catalogBefore = bytes(lonWorks_ + "/types/" + LdrfCatalog::FileName);

        MsgBoxResponder responder;
        bool installed = true;
        {
            // The limit is confined to this block, so the test's own reads and writes afterwards
            // are not limited.
            const FileSizeLimit fullDisk(c.room);
            installed = InstallDeviceResourcesFrom(program_.path());
        }
        EXPECT_FALSE(installed);
        for (const QString& f : ShippedFiles) {
            const bool copied = c.copied.contains(f);
            EXPECT_EQ(bytes(installedAs[f]), copied ? bytes(program_.filePath(f)) : QByteArray("old")) << f.toStdString();
            // Each file that could not be copied is named in its own box, with the system's reason.
            const bool named = std::any_of(responder.boxes().begin(), responder.boxes().end(), [&](const auto& box) {
                return box.title == "File Copy Error" && box.text.startsWith("Unable to copy file " + program_.filePath(f))
                       && box.text.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)));
            });
            // A file is named in a box exactly when it was not copied.
            EXPECT_NE(named, copied) << f.toStdString();
        }
        // So is a catalog that could not be written.
        const QString catalogFile = lonWorks_ + "/types/" + LdrfCatalog::FileName;
        const QString catalogBox = "Unable to enter " + resourceFolder() + " in the LonMark resource catalog: the catalog file "
                                   + catalogFile + " could not be written: " + QString::fromLocal8Bit(std::strerror(EFBIG));
        const auto catalogReported = std::count_if(responder.boxes().begin(), responder.boxes().end(), [&](const auto& box) {
            return box.title == "Error" && box.text == catalogBox;
        });
        EXPECT_EQ(catalogReported, c.catalogFits ? 0 : 1);
        // With room 600, only Oru.enu (232 bytes) and Oru.fmt (582 bytes) fit, and so does the
        // catalog: 5 − 2 + 0 = 3 boxes. With room 16, nothing fits: 5 − 0 + 1 = 6 boxes.
        EXPECT_EQ(responder.boxes().size(), ShippedFiles.size() - c.copied.size() + catalogReported);
        if (c.catalogFits)
            EXPECT_EQ(catalogDirs(), QStringList{resourceFolder()});
        else
            EXPECT_EQ(bytes(catalogFile), catalogBefore);
        // No half copy is left under a name of its own.
        EXPECT_EQ(QDir(oru).entryList(QDir::Files | QDir::Hidden), QStringList({"Oru.enu", "Oru.fmt", "Oru.fpt", "Oru.typ"}));
        EXPECT_EQ(QDir(lonWorks_ + "/Import").entryList(QDir::Files | QDir::Hidden), QStringList{"Hovux20.xif"});
    }
}

TEST_F(DeviceResources, WithoutLonWorksPathNothingIsInstalledAndTheBoxSaysWhy)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString reason;  // the end of the box's text
    } cases[] = {
        {"an empty value", [] { CRegistry().SetMachineSetting("SOFTWARE\\LonWorks", "LonWorks Path", ""); }, "it is empty"},
        {"no value",
         [&] { Write(scoped_.machineHivePath(), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\LonWorks]\n\"Other\"=\"x\"\n"); },
         "value not found: HKEY_LOCAL_MACHINE\\SOFTWARE\\LonWorks\\LonWorks Path"},
        {"a hive that cannot be read", [&] { Write(scoped_.machineHivePath(), "REGEDIT4\n\"stray\"=\"value\"\n"); },
         "(the file is left as it is)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The hive folder is created so each arrangement can write its hive file there.
        QDir().mkpath(scoped_.registryDir());
        c.arrange();
        MsgBoxResponder responder;
        EXPECT_FALSE(InstallDeviceResourcesFrom(program_.path()));
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes()[0].title, "Error");
        const QString text = responder.boxes()[0].text;
        EXPECT_TRUE(text.startsWith("The device resource files cannot be installed: the registry names no LonWorks folder "
                                    "(\"LonWorks Path\" of HKEY_LOCAL_MACHINE\\SOFTWARE\\LonWorks): "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.reason)) << text.toStdString();
        EXPECT_EQ(responder.beeps(), 1);
        // The LonWorks folder is never created, so nothing at all was written there.
        EXPECT_FALSE(QFile::exists(lonWorks_));
    }
}

TEST_F(DeviceResources, ACatalogThatCannotBeReadIsReportedAndLeftAsItIs)
{
    const QString catalogFile = lonWorks_ + "/types/" + LdrfCatalog::FileName;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString text;  // the box's text, or its start (followed by the system's reason) when `reason`
        bool reason;
    } cases[] = {
        {"a folder stands where the catalog is", [&] { QDir().mkpath(catalogFile); },
         "Unable to open the LonMark resource catalog: the catalog file " + catalogFile + " cannot be read: ", true},
        {"a file that is no catalog",
         [&] {
             QDir(catalogFile).removeRecursively();
             QFile f(catalogFile);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("something else\n");
         },
         "Unable to open the LonMark resource catalog: the catalog file " + catalogFile
             + " does not start with \"LDRF CATALOG 1\"",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The snapshot is taken after the arrangement, so only what the install does is compared.
        const QFileInfo before(catalogFile);
        MsgBoxResponder responder;
        EXPECT_FALSE(InstallDeviceResourcesFrom(program_.path()));
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes()[0].title, "Error");
        EXPECT_EQ(responder.boxes()[0].icon, MsgIcon::None);
        const QString text = responder.boxes()[0].text;
        EXPECT_EQ(c.reason ? text.left(c.text.size()) : text, c.text);
        EXPECT_EQ(c.reason, text.size() > c.text.size()) << text.toStdString();
        EXPECT_EQ(responder.beeps(), 1);
        // The files are in place all the same; the catalog is as it was.
        EXPECT_TRUE(QFile::exists(lonWorks_ + "/types/User/Oru/Oru.typ"));
        // Type and size are compared, rather than contents, because the first case's catalog path
        // is a folder.
        EXPECT_EQ(QFileInfo(catalogFile).isDir(), before.isDir());
        EXPECT_EQ(QFileInfo(catalogFile).size(), before.size());
    }
}

TEST_F(DeviceResources, ACatalogThatListsTheFolderKeepsItWhenItCannotBeWritten)
{
    // The catalog can be written shorter than it is, not as long: taking the folder out would
    // succeed and entering it again would fail.
    writeCatalog({"/other/folder\\", resourceFolder()});
    const QString catalogFile = lonWorks_ + "/types/" + LdrfCatalog::FileName;
    const QByteArray before = [&] {
        QFile f(catalogFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    MsgBoxResponder responder;
    {
        // One byte less than the catalog's current size means rewriting it at full length would
        // fail.
        const FileSizeLimit fullDisk(static_cast<rlim_t>(before.size() - 1));
        InstallDeviceResourcesFrom(program_.path());  // the resource files do not fit either
    }
    EXPECT_EQ(catalogDirs(), QStringList({"/other/folder\\", resourceFolder()}));
    // No catalog box appears and the entries are unchanged, so the already-listed folder did not
    // cause the catalog to be rewritten.
    for (const MsgBoxRecord& box : responder.boxes())
        EXPECT_EQ(box.title, "File Copy Error") << box.text.toStdString();
}

TEST_F(DeviceResources, ShippedInterfaceFileCarriesTheUnitsProgramIdOnLineFour)
{
    QFile xif(program_.filePath("Hovux20.xif"));
    ASSERT_TRUE(xif.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines;
    for (int i = 0; i < 4; ++i)
        lines << QString::fromLatin1(xif.readLine());
    // Eight two-digit hexadecimal fields at characters 1, 4, ..., 22.
    QString id;
    // For a fourth line such as "9F:F0:...", mid(0,2) gives "9F" and mid(3,2) gives "F0", skipping
    // each colon.
    for (int field = 0; field < 8; ++field)
        id += lines[3].mid(field * 3, 2);
    EXPECT_EQ(id, "9FF00A0342070B15");
    const QString all = lines.join("") + QString::fromLatin1(xif.readAll());
    EXPECT_TRUE(all.contains("OBJECT 0 24206"));
    for (int index : {3, 4, 5, 6, 9, 11, 12, 13, 14, 16, 18})
        EXPECT_TRUE(all.contains(QRegularExpression(QString("\\nCP 0 %1 ").arg(index)))) << index;
    for (const char* nv : {"nvoCfgCrc", "nvoMacAddress", "nviPulseRtr", "nviPingReq", "nvoPingRes"})
        EXPECT_TRUE(all.contains(nv)) << nv;
}

TEST_F(DeviceResources, InstallsTheInterfaceConverterIntoTheBinFolder)
{
    // The converter is copied into the program folder only in this test, so the other tests
    // install without it.
    const QString converter = QCoreApplication::applicationDirPath() + "/XIF32BIN";
    ASSERT_TRUE(QFile::copy(converter, program_.filePath("XIF32BIN")));
    MsgBoxResponder responder;
    InstallDeviceResourcesFrom(program_.path());
    EXPECT_TRUE(responder.boxes().isEmpty());
    const QString installed = lonWorks_ + "/bin/XIF32BIN";
    ASSERT_TRUE(QFileInfo(installed).isExecutable());
    // The installed converter converts the installed interface file.
    QProcess run;
    run.start(installed, {lonWorks_ + "/Import/Hovux20.xif", lonWorks_ + "/Import/Hovux20.XFB"});
    // The run gets up to 20 seconds. A run that takes longer fails the test instead of hanging it.
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(lonWorks_ + "/Import/Hovux20.XFB"));
}
