/*
 * Tests of the program's start-up: `Main` is called in this process with chosen arguments and
 * registry contents to check which window it opens, which flags it sets and whether it asks for an
 * event loop, while the built program is also run as a child process without a display to check
 * the registry hive and the files a command-line registration writes. The fixture gives each test
 * its own registry and resets the globals `Main` sets, since they outlive a call. It also swaps
 * the program's exit for a counter so that ending from a window can be counted. The child runs
 * cover repeated, concurrent, read-only, size-limited and failing registrations, judged by exit
 * code, standard error and the files left behind.
 */
#include "core/CRegistry.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "app/StartUp.h"
#include "app/fRegisterPlugIn.h"
#include "editor/fMainAlone.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MsgBox.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// A fresh process as far as the start-up is concerned: own registry, flags cleared, a serial
// port present, and the end of the program replaced by a counter. Windows left open are closed.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this variable `Main` does not take the server path; the server test sets it for
        // one call only.
        unsetenv("DBUS_STARTER_BUS_TYPE");
        // `Main` sets these flags, and they would otherwise carry over from the previous test.
        CheckOnly = PlugInRegistered = ManufactureMode = false;
        AppStartMode = 0;
        kfreg::RegisterPort("/dev/pts/0", 1);
        // Ending the program from a window now only increments `ends_`; the hook in place before
        // is kept so TearDown can put it back.
        previousHook_ = fMainAlone::SetExitHook([this] { ++ends_; });
    }
    void TearDown() override
    {
        // Windows are closed and unloaded, then deferred deletions are delivered, so no window
        // from this test is still alive when the next one calls `Main`.
        if (fRegisterPlugIn::isLoaded())
            fRegisterPlugIn::instance().close();
        fMainAlone::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fMainAlone::SetExitHook(previousHook_);
        CheckOnly = PlugInRegistered = ManufactureMode = false;
        AppStartMode = 0;
    }
    static void registerVersion(const char* version)
    {
        // Writes the key as a registered installation leaves it: the program identifier as the
        // default value and the given version.
        CRegistry reg;
        reg.SetMachineSetting(PlugInKey, "", PlugInProgramId);
        reg.SetMachineSetting(PlugInKey, "Version", version);
    }

    // The registry each test starts with, which also supplies the folders used below (`root`,
    // `lonWorksDir`, `registryDir`, `dataDir`).
    ScopedRegistry scoped_;
    // Collects every message box the code shows, with title and text, so tests can check them or
    // check that none was shown.
    MsgBoxResponder responder_;
    // Number of times the exit hook ran.
    int ends_ = 0;
    fMainAlone::ExitHook previousHook_;
};

// Starts the built program with the test's registry, without any display.
void StartProgram(QProcess& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables the child cannot open windows; the D-Bus variable is removed so
    // the child does not start as a server.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_STARTER_BUS_TYPE"})
        env.remove(name);
    program.setProcessEnvironment(env);
    // The built program lies beside the test binary.
    program.start(QCoreApplication::applicationDirPath() + "/kestra_fin", arguments);
}

// Runs it to its end.
int RunProgram(const QStringList& arguments, QByteArray* errors = nullptr)
{
    QProcess program;
    StartProgram(program, arguments);
    // A timeout of 60 seconds or a crash gives -1, so it never matches an exit code the tests
    // expect; standard error is read only after a normal end.
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
        return -1;
    if (errors != nullptr)
        *errors = program.readAllStandardError();
    return program.exitCode();
}

}  // namespace

TEST_F(StartUp, RegisteredVersionDecidesBetweenMainAndRegisterWindow)
{
    // Each case gives the registered version and whether the main window opens for it; otherwise
    // the register window is expected.
    struct Case {
        const char* version;  // nullptr: no key
        bool mainWindow;
    } cases[] = {{"1.01", true}, {nullptr, false}, {"1.5", false}, {"1.0", false}, {"1.1", false}, {"1.001", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no key");
        // A fresh registry per case, so the key written by one case is not seen by the next; the
        // serial port is registered again inside it.
        ScopedRegistry own;
        kfreg::RegisterPort("/dev/pts/0", 1);
        if (c.version)
            registerVersion(c.version);
        const StartOutcome outcome = Main({});
        EXPECT_TRUE(outcome.runEvents);
        EXPECT_EQ(fMainAlone::isLoaded() && fMainAlone::instance().isVisible(), c.mainWindow);
        EXPECT_EQ(fRegisterPlugIn::isLoaded(), !c.mainWindow);
        // `CheckOnly` is expected to be set exactly in the cases that open the main window.
        EXPECT_EQ(CheckOnly, c.mainWindow);
        // The fixture's reset is repeated by hand so each case starts with no windows and cleared
        // flags.
        TearDown();
        SetUp();
    }
    // No case, with or without a key, may show a message box.
    EXPECT_TRUE(responder_.boxes().isEmpty());
}

TEST_F(StartUp, CommandLineIsOneSwitchAfterTrimmingAndLowerCasing)
{
    // A matching version is registered, so the main window opens in every case and only the
    // manufacture flag differs.
    registerVersion("1.01");
    struct Case {
        QStringList arguments;
        bool manufacture;
    } cases[] = {
        {{"/MANUFACTURE "}, true}, {{"  /Manufacture"}, true}, {{"/manufacture", "now"}, false},
        {{"/regplugin", "/manufacture"}, false}, {{}, false}, {{"/manufactur"}, false},
    };
    for (const auto& c : cases) {
        // The flag is set to the opposite of the expected result first, so each case shows `Main`
        // setting it either way.
        ManufactureMode = !c.manufacture;
        const StartOutcome outcome = Main(c.arguments);
        EXPECT_TRUE(outcome.runEvents);
        EXPECT_EQ(ManufactureMode, c.manufacture) << c.arguments.join('|').toStdString();
        EXPECT_TRUE(fMainAlone::isLoaded());
    }
}

TEST_F(StartUp, RegisterAndDeregisterSwitchesEndAtOnce)
{
    // Surrounding spaces and upper case are accepted; the switch registers, installs the interface
    // file and asks for no event loop, with exit code 0 and no window.
    StartOutcome outcome = Main({" /REGPLUGIN "});
    EXPECT_FALSE(outcome.runEvents);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, "Version"), "1.01");
    EXPECT_TRUE(QFile::exists(scoped_.lonWorksDir() + "/Import/Hovux20.xif"));
    EXPECT_FALSE(fMainAlone::isLoaded());
    EXPECT_FALSE(fRegisterPlugIn::isLoaded());

    outcome = Main({"/DeRegPlugin"});
    EXPECT_FALSE(outcome.runEvents);
    EXPECT_EQ(outcome.exitCode, 0);
    // After deregistering, the key's default value reads as empty.
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, ""), "");
    EXPECT_TRUE(responder_.boxes().isEmpty());
}

TEST_F(StartUp, ServerStartIgnoresTheCommandLine)
{
    // With the D-Bus starter variable set, `/regplugin` is not acted on: nothing is registered, no
    // window opens and a start mode is set.
    setenv("DBUS_STARTER_BUS_TYPE", "session", 1);
    const StartOutcome outcome = Main({"/regplugin"});
    unsetenv("DBUS_STARTER_BUS_TYPE");
    EXPECT_TRUE(outcome.runEvents);
    EXPECT_NE(AppStartMode, 0);
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, ""), "");
    EXPECT_FALSE(fMainAlone::isLoaded());
    EXPECT_FALSE(fRegisterPlugIn::isLoaded());

    // The mode is cleared so the next call is seen to set it again, this time from `-Embedding`
    // without the variable.
    AppStartMode = 0;
    EXPECT_TRUE(Main({"-Embedding"}).runEvents);
    EXPECT_NE(AppStartMode, 0);
    EXPECT_FALSE(fRegisterPlugIn::isLoaded());
}

TEST_F(StartUp, RegisterWindowRegistersThenEndsTheProgram)
{
    // No key is registered, so the register window opens.
    Main({});
    ASSERT_TRUE(fRegisterPlugIn::isLoaded());
    fRegisterPlugIn& w = fRegisterPlugIn::instance();
    EXPECT_EQ(w.windowTitle(), "Kestra_Fin");
    EXPECT_EQ(w.findChild<QPushButton*>("bRegister")->text(), "&Register Plug-in");
    EXPECT_EQ(w.findChild<QPushButton*>("bExit")->text(), "&Exit");
    QTest::mouseClick(w.findChild<QPushButton*>("bRegister"), Qt::LeftButton);
    // The window's deletion is deferred; delivering it now makes `isLoaded` report the window as
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(fRegisterPlugIn::isLoaded());
    EXPECT_EQ(ends_, 1);
    // The one box is the confirmation, and the click also ended the program once through the hook.
    ASSERT_EQ(responder_.boxes().size(), 1);
    EXPECT_EQ(responder_.boxes()[0].text, "Plug-in registered as Kestrafin.LNSPlugInAPI");
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, "Version"), "1.01");
    EXPECT_TRUE(QFile::exists(scoped_.lonWorksDir() + "/types/User/Oru/Oru.typ"));
}

TEST_F(StartUp, RegisterWindowTellsACatalogItCannotReadAndStillRegisters)
{
    const QString catalog = scoped_.lonWorksDir() + "/types/ldrf.cat";
    // A folder at the catalog's path makes the catalog unreadable without removing it.
    ASSERT_TRUE(QDir().mkpath(catalog));  // a folder where the catalog file should be
    Main({});
    ASSERT_TRUE(fRegisterPlugIn::isLoaded());
    QTest::mouseClick(fRegisterPlugIn::instance().findChild<QPushButton*>("bRegister"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // An error box comes first, then the confirmation: the failed catalog does not stop the
    // registration, and the folder is left in place.
    ASSERT_EQ(responder_.boxes().size(), 2);
    EXPECT_EQ(responder_.boxes()[0].title, "Error");
    EXPECT_TRUE(responder_.boxes()[0].text.startsWith("Unable to open the LonMark resource catalog: the catalog file " + catalog
                                                       + " cannot be read: "))
        << responder_.boxes()[0].text.toStdString();
    EXPECT_EQ(responder_.boxes()[1].text, "Plug-in registered as Kestrafin.LNSPlugInAPI");
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, "Version"), "1.01");
    EXPECT_TRUE(QFileInfo(catalog).isDir());
    EXPECT_EQ(ends_, 1);
}

TEST_F(StartUp, ClosingTheRegisterWindowWithoutRegisteringEndsTheProgram)
{
    // Both the Exit button and closing the window must end the program and write no key.
    for (const char* how : {"bExit", "close box"}) {
        Main({});
        ASSERT_TRUE(fRegisterPlugIn::isLoaded());
        if (std::string(how) == "bExit")
            QTest::mouseClick(fRegisterPlugIn::instance().findChild<QPushButton*>("bExit"), Qt::LeftButton);
        else
            fRegisterPlugIn::instance().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(fRegisterPlugIn::isLoaded()) << how;
    }
    EXPECT_EQ(ends_, 2);
    EXPECT_EQ(CRegistry().MachineSetting(PlugInKey, ""), "");
}

TEST_F(StartUp, ProgramRegistersAndDeregistersWithoutADisplay)
{
    // The hive holds only the LonWorks folder, as an installation leaves it.
    QDir().mkpath(scoped_.registryDir());
    // The hive names only the LonWorks folder, under the test's root.
    QFile hive(scoped_.machineHivePath());
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
    hive.write(("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\LonWorks]\n\"LonWorks Path\"=\"" + scoped_.root() + "/LW\"\n").toUtf8());
    hive.close();

    ASSERT_EQ(RunProgram({"/regplugin"}), 0);
    // A second registration over the first must also end with 0.
    ASSERT_EQ(RunProgram({"/regplugin"}), 0);
    const QByteArray text = scoped_.machineHive();
    // The whole key block as written, including the program's own folder as `DirPath`.
    const QByteArray key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin]\n"
                           "@=\"Kestrafin.LNSPlugInAPI\"\n\"Name\"=\"Kestra_Fin\"\n\"Description\"=\"Oru Brivanta Plugin\"\n"
                           "\"Scope\"=\"2\"\n\"ManufacturerName\"=\"Oru Products\"\n\"Version\"=\"1.01\"\n"
                           "\"LcaVersion\"=\"1.5\"\n\"DirPath\"=\"" + QCoreApplication::applicationDirPath().toUtf8() + "\"\n"
                           "\"ComPort\"=\"COM1:\"\n";
    EXPECT_TRUE(text.contains(key)) << text.constData();
    const QString lw = scoped_.root() + "/LW";
    for (const QString& f : {lw + "/Import/Hovux20.xif", lw + "/types/User/Oru/Oru.enu", lw + "/types/User/Oru/Oru.fmt",
                             lw + "/types/User/Oru/Oru.fpt", lw + "/types/User/Oru/Oru.typ"})
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    QFile catalog(lw + "/types/ldrf.cat");
    ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
    // The catalog holds its header and one entry, though the program ran twice: the second run
    // does not add a duplicate line.
    EXPECT_EQ(catalog.readAll(), "LDRF CATALOG 1\n" + (lw + "\\types\\user\\ORU\\\n").toUtf8());

    ASSERT_EQ(RunProgram({"/deregplugin"}), 0);
    // Deregistering removes the plug-in key but keeps the LonWorks path.
    EXPECT_FALSE(scoped_.machineHive().contains("Kestra_Fin"));
    EXPECT_TRUE(scoped_.machineHive().contains("\"LonWorks Path\"=\"" + lw.toUtf8() + "\""));
    // The installed files stay.
    EXPECT_TRUE(QFile::exists(lw + "/Import/Hovux20.xif"));
}

// Under `ulimit -f` the program's write past the limit fails as on a full disk: the registration
// reports it and ends with its failure status instead of being killed by the signal.
TEST_F(StartUp, ProgramUnderAFileSizeLimitReportsTheWriteItCouldNotMake)
{
    QProcess program;
    // The child gets a file-size limit so that its writes past it fail.
    FileSizeLimit::ForProgram(program, 1000);
    StartProgram(program, {"/regplugin"});
    ASSERT_TRUE(program.waitForFinished(60000));
    // A normal exit shows the program was not ended by the signal the limit raises.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed";
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // The failed write's system error text appears on standard error, and the exit code is 1.
    EXPECT_TRUE(errors.contains("File too large")) << errors.toStdString();
}

TEST_F(StartUp, TwoProgramsRegisteringAtOnceReportNoCopyErrorAndLeaveTheFilesWhole)
{
    const QString lw = scoped_.lonWorksDir();
    // The source must be executable, otherwise the final check on the installed copy would prove
    // nothing.
    ASSERT_TRUE(QFileInfo(QCoreApplication::applicationDirPath() + "/XIF32BIN").isExecutable());
    // Two programs start together in each of six rounds, giving their copies repeated chances to
    // overlap.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QProcess programs[2];
        for (QProcess& program : programs)
            StartProgram(program, {"/regplugin"});
        for (QProcess& program : programs) {
            ASSERT_TRUE(program.waitForFinished(60000));
            EXPECT_EQ(program.exitCode(), 0);
            const QByteArray errors = program.readAllStandardError();
            EXPECT_FALSE(errors.contains("File Copy Error")) << errors.constData();
        }
    }
    // Each installed file is its source whole, and no copy is left under a name of its own.
    const auto bytes = [](const QString& path) {
        QFile f(path);
        // A file that cannot be read compares as a marker, so a missing installed file differs
        // from its source.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot be read>");
    };
    const struct {
        QString folder;
        QStringList files;
    } installed[] = {{lw + "/Import", {"Hovux20.xif"}},
                     {lw + "/types/User/Oru", {"Oru.enu", "Oru.fmt", "Oru.fpt", "Oru.typ"}},
                     {lw + "/bin", {"XIF32BIN"}}};
    for (const auto& [folder, files] : installed) {
        // Each folder holds exactly the listed files, hidden ones included, so no temporary copy
        // is left; the lists follow the name order `QDir` sorts by.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
        for (const QString& f : files)
            EXPECT_EQ(bytes(folder + "/" + f), bytes(QCoreApplication::applicationDirPath() + "/" + f)) << f.toStdString();
    }
    EXPECT_TRUE(QFileInfo(lw + "/bin/XIF32BIN").isExecutable());
}

TEST_F(StartUp, ProgramInstalledFromReadOnlyFilesRegistersAgain)
{
    // The program and its files in a folder the user cannot write, as a read-only medium or
    // another user's installation holds them; the user registers twice.
    const passwd* user = getpwnam("nobody");
    ASSERT_NE(user, nullptr);
    const QString folder = scoped_.root() + "/program";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString file : {"kestra_fin", "Hovux20.xif", "Oru.enu", "Oru.fmt", "Oru.fpt", "Oru.typ"}) {
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/" + file, folder + "/" + file)) << file.toStdString();
        // Everyone can read each copy; only `kestra_fin` is also executable, and no one can write
        // any of them.
        ASSERT_TRUE(QFile::setPermissions(folder + "/" + file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                                   | (file == "kestra_fin" ? QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                                                                 | QFileDevice::ExeOther
                                                                                           : QFileDevice::Permissions())));
    }
    // An earlier installation from those files left a read-only copy.
    const QString resourceFolder = scoped_.lonWorksDir() + "/types/User/Oru";
    ASSERT_TRUE(QDir().mkpath(resourceFolder));
    ASSERT_TRUE(QFile::copy(folder + "/Oru.typ", resourceFolder + "/Oru.typ"));
    // The earlier copy can be read by its owner and group but written by no one, so it can be
    // replaced but not written over.
    ASSERT_TRUE(QFile::setPermissions(resourceFolder + "/Oru.typ", QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // Everything else of the test (the registry the fixture made among it) is the user's.
    ASSERT_TRUE(QDir().mkpath(scoped_.dataDir()));
    QStringList own = {scoped_.root()};
    // Every entry below each tree, plus the tree itself, is handed to the user; the root is added
    // alone, without its contents.
    for (const QString& tree : {scoped_.registryDir(), scoped_.dataDir()}) {
        for (QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             it.hasNext();)
            own << it.next();
        own << tree;
    }
    for (const QString& path : own)
        ASSERT_EQ(chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid), 0) << path.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_STARTER_BUS_TYPE"})
        env.remove(name);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        env.insert(name, scoped_.root());
    const auto runAsUser = [&](QByteArray& errors) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setChildProcessModifier([uid = user->pw_uid, gid = user->pw_gid] {
            // Supplementary groups are dropped and the group set before the user, since after
            // `setuid` the group can no longer be changed; any failure ends the child with 126,
            // which cannot pass as success.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(126);
        });
        program.start(folder + "/kestra_fin", {"/regplugin"});
        if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
            return -1;
        errors = program.readAllStandardError();
        return program.exitCode();
    };
    // Two runs: the first replaces the read-only copy, the second works over what the first
    // installed.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        QByteArray errors;
        ASSERT_EQ(runAsUser(errors), 0) << errors.constData();
        EXPECT_FALSE(errors.contains("File Copy Error")) << errors.constData();
    }
    const QFileInfo installed(scoped_.lonWorksDir() + "/types/User/Oru/Oru.typ");
    // The installed file ends up belonging to the user, and its owner can write it.
    EXPECT_EQ(installed.ownerId(), user->pw_uid);
    EXPECT_TRUE(installed.permissions() & QFileDevice::WriteOwner);
}

TEST_F(StartUp, ProgramWithoutAHiveUsesTheDefaultLonWorksFolder)
{
    ASSERT_EQ(RunProgram({"/regplugin"}), 0);
    // Without a hive the program writes the default LonWorks folder into a new hive and installs
    // there.
    EXPECT_TRUE(scoped_.machineHive().contains("\"LonWorks Path\"=\"" + scoped_.lonWorksDir().toUtf8() + "\""));
    EXPECT_TRUE(QFile::exists(scoped_.lonWorksDir() + "/types/User/Oru/Oru.fpt"));
}

TEST_F(StartUp, ProgramRegistrationWhoseResourceFilesCannotBeInstalledEndsWithFailure)
{
    const QString lw = scoped_.root() + "/LW";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* reported;  // what the program's box says on standard error
    } cases[] = {
        {"a file stands where the LonWorks folder should be",
         [&] {
             QFile file(lw);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "File Copy Error"},
        {"the catalog cannot be read", [&] { QDir().mkpath(lw + "/types/ldrf.cat"); },
         "[Error] Unable to open the LonMark resource catalog: the catalog file "},
        {"the registry names no LonWorks folder",
         [&] {
             QFile hive(scoped_.machineHivePath());
             ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
             hive.write("REGEDIT4\n");
         },
         "[Error] The device resource files cannot be installed: the registry names no LonWorks folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a hive naming `lw`, and from nothing at `lw` itself.
        QDir(scoped_.registryDir()).removeRecursively();
        QDir(lw).removeRecursively();
        // Removes `lw` when the first case left a file there, which `removeRecursively` does not
        // remove.
        QFile::remove(lw);
        QDir().mkpath(scoped_.registryDir());
        QFile hive(scoped_.machineHivePath());
        ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
        hive.write(("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\LonWorks]\n\"LonWorks Path\"=\"" + lw + "\"\n").toUtf8());
        hive.close();
        c.arrange();

        QByteArray errors;
        // Every case ends with status 1 and reports its cause on standard error.
        EXPECT_EQ(RunProgram({"/regplugin"}, &errors), 1);
        EXPECT_TRUE(errors.contains(c.reported)) << errors.constData();
        // The registration itself is written, as the register window writes it.
        EXPECT_TRUE(scoped_.machineHive().contains("\"Version\"=\"1.01\"")) << scoped_.machineHive().constData();
    }
}

TEST_F(StartUp, ProgramRegistrationThatCannotWriteEndsWithFailure)
{
    QDir().mkpath(scoped_.registryDir());
    QFile hive(scoped_.machineHivePath());
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
    // The value stands before any key section.
    hive.write("REGEDIT4\n\"stray\"=\"value\"\n");
    hive.close();
    QByteArray errors;
    // Registering fails, names `Version` on standard error and leaves the hive byte for byte as it
    // was.
    EXPECT_NE(RunProgram({"/regplugin"}, &errors), 0);
    EXPECT_TRUE(errors.contains("Version")) << errors.constData();
    EXPECT_EQ(scoped_.machineHive(), "REGEDIT4\n\"stray\"=\"value\"\n");
    // Deregistering fails as well, and its message says the file was not changed.
    EXPECT_NE(RunProgram({"/deregplugin"}, &errors), 0);
    EXPECT_TRUE(errors.contains("Plug-in Kestra_Fin could not be deregistered: ")) << errors.constData();
    EXPECT_TRUE(errors.contains("(the file is left as it is)")) << errors.constData();
}
