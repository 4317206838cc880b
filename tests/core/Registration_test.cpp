/*
 * Tests plug-in registration against a registry that ScopedRegistry sets up per case. It covers
 * version parsing and comparison, the message each outcome shows, and the nine values written to
 * PlugInKey in a fixed order together with a session-bus activation file. It also covers the
 * repair of incomplete registrations, check-only mode, deregistration, and failures from a damaged
 * hive or a file-size limit. MsgBoxResponder captures boxes instead of showing them, and
 * FreshFlags clears CheckOnly and PlugInRegistered around each case.
 */
#include "core/CRegistry.h"
#include "core/Registration.h"
#include "platform/ui/MsgBox.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

QString Value(const QString& name)
{
    // This reads one value of the plug-in key from the machine hive; an empty name reads the
    // default value.
    return CRegistry().MachineSetting(PlugInKey, name);
}

// "name=value" of every value of the plug-in key, in the key's order.
QStringList KeyValues()
{
    CRegistry reg;
    QString name, value;
    QStringList written;
    // The loop keeps going while the status is 0 and stops at the first other status, including
    // the end of the key.
    for (auto s = reg.FindFirstMachineValueKey(PlugInKey, name, value); s == 0; s = reg.FindNextMachineValue(name, value))
        written << name + "=" + value;
    return written;
}

// The same as a registration writes them, in its order.
QStringList RegisteredValues(const QString& dirPath, const QString& comPort)
{
    // The first entry is the unnamed default value. DirPath and ComPort are parameters because a
    // user may change them and a repair must keep them.
    return {"=Kestrafin.LNSPlugInAPI", "Name=Kestra_Fin", "Description=Oru Brivanta Plugin", "Scope=2",
            "ManufacturerName=Oru Products", "Version=1.01", "LcaVersion=1.5", "DirPath=" + dirPath, "ComPort=" + comPort};
}

// Leaves the program-wide flags as a fresh process has them.
struct FreshFlags {
    // Clearing the flags in both the constructor and the destructor isolates each case from the
    // one before it and from the next test.
    FreshFlags() { CheckOnly = PlugInRegistered = false; }
    ~FreshFlags() { CheckOnly = PlugInRegistered = false; }
};

}  // namespace

TEST(Registration, ParseVersionReadsMajorAndMinorWithOneDigitMinorInTenths)
{
    struct Case {
        const char* text;
        std::int16_t major, minor;
    } cases[] = {
        {"1.01", 1, 1},   {"1.5", 1, 50},      {"1.1", 1, 10},   {"1.001", 1, 1},   {"1.01 beta", 1, 1},
        {"1.01.7", 1, 1}, {"1. 01 ", 1, 1},    {"2", 2, 0},      {"", 0, 0},        {"x.y", 0, 0},
        {"1.0", 1, 0},    {" 3.12", 3, 12},    {"1.5a", 1, 5},  {"1.99999", 1, 32767}, {"10.10", 10, 10},
    };
    for (const auto& c : cases) {
        // Both values start at -1, so a case expecting 0 shows that ParseVersion wrote them rather
        // than leaving them alone.
        std::int16_t major = -1, minor = -1;
        ParseVersion(QString::fromLatin1(c.text), major, minor);
        EXPECT_EQ(major, c.major) << c.text;
        EXPECT_EQ(minor, c.minor) << c.text;
    }
}

TEST(Registration, VersionsCompareByMajorThenMinor)
{
    struct Case {
        const char* registered;
        int expected;  // compared with this version "1.01"
    } cases[] = {
        {"1.01", 0}, {"1.001", 0}, {"1.01 build 7", 0}, {"1.1", 1}, {"1.5", 1}, {"1.0", -1},
        {"0.99", -1}, {"2.00", 1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(QString::fromLatin1(c.registered), PlugInVersion), c.expected) << c.registered;
}

TEST(Registration, RegistrationMessagesAndWhatIsWritten)
{
    struct Case {
        const char* registeredVersion;  // nullptr: no key
        const char* message;
        bool rewrites;
    } cases[] = {
        {nullptr, "Plug-in registered as Kestrafin.LNSPlugInAPI", true},
        {"1.0", "Updated version of plug-in registered as Kestrafin.LNSPlugInAPI", true},
        {"", "Updated version of plug-in registered as Kestrafin.LNSPlugInAPI", true},  // no "Version"
        {"1.01", "This plug-in is already registered", false},
        {"1.5", "A newer version of this plug-in is already registered", false},
        {"2.00", "A newer version of this plug-in is already registered", false},
    };
    for (const auto& c : cases) {
        ScopedRegistry scoped;
        FreshFlags flags;
        if (c.registeredVersion != nullptr) {
            // A full registration is made first, and its Version is then replaced to stand for an
            // older, equal or newer install.
            ASSERT_TRUE(RegisterPlugIn(false));  // a whole registration, then the version it is of
            CRegistry reg;
            if (*c.registeredVersion != '\0')
                reg.SetMachineSetting(PlugInKey, "Version", c.registeredVersion);
            else
                kfreg::DeleteValue(kfreg::Hive::LocalMachine, PlugInKey.toStdString(), "Version");
            // User values are planted here, so a rewrite shows up as the program's folder and
            // "COM1:", while a kept registration shows these values.
            reg.SetMachineSetting(PlugInKey, "DirPath", "/home/user/projects");
            reg.SetMachineSetting(PlugInKey, "ComPort", "COM4:");
        }
        MsgBoxResponder responder;
        EXPECT_TRUE(RegisterPlugIn(true)) << c.message;
        ASSERT_EQ(responder.boxes().size(), 1) << c.message;
        EXPECT_EQ(responder.boxes()[0].text, c.message);
        EXPECT_EQ(responder.boxes()[0].title, "Kestra_Fin");
        EXPECT_EQ(responder.boxes()[0].icon, MsgIcon::Information);
        if (c.rewrites) {
            EXPECT_EQ(Value("Version"), "1.01");
            EXPECT_EQ(Value("DirPath"), QCoreApplication::applicationDirPath());
            EXPECT_EQ(Value("ComPort"), "COM1:");
        } else {
            EXPECT_EQ(Value("Version"), c.registeredVersion);
            EXPECT_EQ(Value("DirPath"), "/home/user/projects");
            EXPECT_EQ(Value("ComPort"), "COM4:");
        }
        // Without messages nothing is shown, whatever the outcome.
        responder.clear();
        // The result is ignored; only the absence of boxes is checked.
        RegisterPlugIn(false);
        EXPECT_TRUE(responder.boxes().isEmpty());
    }
}

TEST(Registration, FullRegistrationWritesTheNineValuesInOrder)
{
    ScopedRegistry scoped;
    FreshFlags flags;
    MsgBoxResponder responder;
    ASSERT_TRUE(RegisterPlugIn(false));
    EXPECT_EQ(KeyValues(), RegisteredValues(QCoreApplication::applicationDirPath(), "COM1:"));
    // The session bus can start the plug-in server.
    QFile service(scoped.dataDir() + "/dbus-1/services/Kestrafin.LNSPlugInAPI.service");
    ASSERT_TRUE(service.open(QIODevice::ReadOnly));
    const QByteArray text = service.readAll();
    EXPECT_TRUE(text.contains("Name=Kestrafin.LNSPlugInAPI\n"));
    // The Exec line quotes the program path.
    EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n")) << text.constData();
}

TEST(Registration, ARegistrationFoundIncompleteIsCompletedKeepingTheUsersSettings)
{
    const QString userDir = QStringLiteral("/home/user/projects");
    const QString programDir = QCoreApplication::applicationDirPath();
    const QByteArray movedProgram = "[D-BUS Service]\nName=Kestrafin.LNSPlugInAPI\nExec=\"/opt/old/kestra_fin\"\n";
    struct Case {
        const char* what;
        std::vector<std::string> missing;  // values deleted after a whole registration
        std::optional<QByteArray> service;  // what the activation file then holds; nullopt: it is gone
        QString dirPath, comPort;           // what a registration finds them to hold afterwards
    } cases[] = {
        {"three values and the activation file gone", {"LcaVersion", "DirPath", "ComPort"}, std::nullopt, programDir, "COM1:"},
        {"a user's setting among them", {"LcaVersion", "Name", "ComPort"}, std::nullopt, userDir, "COM1:"},
        {"one value and the activation file gone", {"Description"}, std::nullopt, userDir, "COM4:"},
        {"the activation file emptied", {}, QByteArray(), userDir, "COM4:"},
        {"the activation file naming a program moved since", {}, movedProgram, userDir, "COM4:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedRegistry scoped;
        FreshFlags flags;
        ASSERT_TRUE(RegisterPlugIn(false));
        // The user's settings are planted after the full registration and before values are
        // deleted, so each case shows which of them the repair keeps.
        CRegistry().SetMachineSetting(PlugInKey, "DirPath", userDir);
        CRegistry().SetMachineSetting(PlugInKey, "ComPort", "COM4:");
        for (const std::string& name : c.missing)
            ASSERT_EQ(kfreg::DeleteValue(kfreg::Hive::LocalMachine, PlugInKey.toStdString(), name), kfreg::Status::Ok);
        QFile service(scoped.dataDir() + "/dbus-1/services/Kestrafin.LNSPlugInAPI.service");
        ASSERT_TRUE(service.open(QIODevice::ReadOnly));
        // The file a full registration wrote is the reference the repaired file must match byte
        // for byte.
        const QByteArray whole = service.readAll();
        service.close();
        if (c.service) {
            ASSERT_TRUE(service.open(QIODevice::WriteOnly | QIODevice::Truncate));
            service.write(*c.service);
            service.close();
        } else {
            ASSERT_TRUE(service.remove());
        }

        MsgBoxResponder responder;
        EXPECT_TRUE(RegisterPlugIn(true));
        // The second call finding nothing to do shows that the first call completed the repair.
        EXPECT_TRUE(RegisterPlugIn(true));  // now whole
        ASSERT_EQ(responder.boxes().size(), 2);
        // A repair announces itself with the same message as a fresh registration.
        EXPECT_EQ(responder.boxes()[0].text, "Plug-in registered as Kestrafin.LNSPlugInAPI");
        EXPECT_EQ(responder.boxes()[1].text, "This plug-in is already registered");
        // Every value back, in the order a registration writes them, and the activation file whole.
        EXPECT_EQ(KeyValues(), RegisteredValues(c.dirPath, c.comPort));
        ASSERT_TRUE(service.open(QIODevice::ReadOnly));
        EXPECT_EQ(service.readAll(), whole);
    }
}

TEST(Registration, TestOnlyPassesForThisVersionAndNeverWrites)
{
    struct Case {
        const char* defaultValue;  // nullptr: no key
        const char* version;
        bool passes;
    } cases[] = {
        {"Kestrafin.LNSPlugInAPI", "1.01", true}, {"Kestrafin.LNSPlugInAPI", "1.001", true},
        {"Kestrafin.LNSPlugInAPI", "1.01 beta", true}, {"Kestrafin.LNSPlugInAPI", "1.1", false},
        {"Kestrafin.LNSPlugInAPI", "1.5", false}, {"Kestrafin.LNSPlugInAPI", "1.0", false},
        {"", "1.01", false}, {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        ScopedRegistry scoped;
        FreshFlags flags;
        if (c.defaultValue != nullptr) {
            CRegistry reg;
            reg.SetMachineSetting(PlugInKey, "", c.defaultValue);
            reg.SetMachineSetting(PlugInKey, "Version", c.version);
        }
        CRegistry().MachineSetting("SOFTWARE\\LonWorks", "LonWorks Path");  // the hive exists, seeded
        // The hive is captured before the check, so any write check-only mode made would show up
        // as a difference.
        const QByteArray before = scoped.machineHive();
        MsgBoxResponder responder;
        CheckOnly = true;
        // The call returns true even when the check fails; the outcome is read from
        // PlugInRegistered.
        EXPECT_TRUE(RegisterPlugIn(true));
        EXPECT_EQ(PlugInRegistered, c.passes) << (c.version ? c.version : "no key");
        EXPECT_EQ(CheckOnly, c.passes);  // a failed test leaves a full registration to the button
        EXPECT_TRUE(responder.boxes().isEmpty());
        // The hive must come out byte-identical, proving that check-only mode never writes.
        EXPECT_EQ(scoped.machineHive(), before);
    }
}

TEST(Registration, DeregistrationMessages)
{
    ScopedRegistry scoped;
    FreshFlags flags;
    MsgBoxResponder responder;
    // The subkey shows that deregistration removes the key together with its subkeys.
    CRegistry().SetMachineSetting(PlugInKey + "\\Sub", "x", "y");
    CRegistry().SetMachineSetting(PlugInKey, "", PlugInProgramId);
    EXPECT_TRUE(DeregisterPlugIn(true));
    EXPECT_TRUE(DeregisterPlugIn(true));  // nothing left to delete is not a failure
    ASSERT_EQ(responder.boxes().size(), 2);
    EXPECT_EQ(responder.boxes()[0].text, "Plug-in Kestra_Fin deregistered");
    EXPECT_EQ(responder.boxes()[1].text, "Plug-in Kestra_Fin does not exisit in the Windows registery");
    EXPECT_EQ(responder.boxes()[1].icon, MsgIcon::Information);
    // The default value reads empty once the key is gone.
    EXPECT_EQ(Value(""), "");
    // The LonWorks folder setting stays.
    EXPECT_EQ(CRegistry().MachineSetting("SOFTWARE\\LonWorks", "LonWorks Path"), scoped.lonWorksDir());
}

TEST(Registration, FailedWritesAreReportedNotAnnouncedAsSuccess)
{
    ScopedRegistry scoped;
    FreshFlags flags;
    QDir().mkpath(scoped.registryDir());
    QFile hive(scoped.machineHivePath());
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
    hive.write("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n");  // damaged by hand
    hive.close();

    MsgBoxResponder responder;
    EXPECT_FALSE(RegisterPlugIn(true));
    ASSERT_EQ(responder.boxes().size(), 1);
    const MsgBoxRecord& box = responder.boxes()[0];
    EXPECT_EQ(box.icon, MsgIcon::Critical);
    EXPECT_EQ(responder.beeps(), 1);
    // The critical box names each value the registration tried to write, with the unnamed one
    // shown as "(Default)".
    for (const char* name : {"(Default)", "Name", "Version", "DirPath", "ComPort"})
        EXPECT_TRUE(box.text.contains(name)) << name << ": " << box.text.toStdString();
    EXPECT_FALSE(box.text.contains("registered as"));
    // The damaged hive is left exactly as it was.
    EXPECT_EQ(scoped.machineHive(), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n");

    // Deleting from a hive that cannot be read fails and says so: the key may well be there.
    responder.clear();
    EXPECT_FALSE(DeregisterPlugIn(true));
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(responder.boxes()[0].text.startsWith("Plug-in Kestra_Fin could not be deregistered: "))
        << responder.boxes()[0].text.toStdString();
    EXPECT_TRUE(responder.boxes()[0].text.endsWith("(the file is left as it is)")) << responder.boxes()[0].text.toStdString();
}

TEST(Registration, DeregistrationOnAFullDiskSaysWhyAndLeavesTheKey)
{
    ScopedRegistry scoped;
    FreshFlags flags;
    CRegistry().SetMachineSetting(PlugInKey + "\\Sub", "x", "y");
    CRegistry().SetMachineSetting(PlugInKey, "", PlugInProgramId);
    const QByteArray before = scoped.machineHive();
    for (const bool showMessages : {true, false}) {
        SCOPED_TRACE(showMessages);
        MsgBoxResponder responder;
        bool deregistered = true;
        {
            // The limit lives in its own block, so it is lifted before the hive is read back and
            // the boxes are checked.
            const FileSizeLimit fullDisk(16);
            deregistered = DeregisterPlugIn(showMessages);
        }
        EXPECT_FALSE(deregistered);
        // The refused write leaves the hive exactly as it was, with or without messages.
        EXPECT_EQ(scoped.machineHive(), before);
        if (!showMessages) {
            EXPECT_TRUE(responder.boxes().isEmpty());
            continue;
        }
        ASSERT_EQ(responder.boxes().size(), 1);
        const MsgBoxRecord& box = responder.boxes()[0];
        EXPECT_EQ(box.title, "Kestra_Fin");
        EXPECT_EQ(box.icon, MsgIcon::Critical);
        EXPECT_EQ(responder.beeps(), 1);
        // The reason is the write the disk refused, not the subkey that was left because of it.
        EXPECT_TRUE(box.text.startsWith("Plug-in Kestra_Fin could not be deregistered: the key HKEY_LOCAL_MACHINE\\" + PlugInKey
                                        + " could not be deleted from the Windows registry: "))
            << box.text.toStdString();
        // The message ends with the system text for EFBIG, the error that a write past a file-size
        // limit gets.
        EXPECT_TRUE(box.text.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << box.text.toStdString();
    }
}
