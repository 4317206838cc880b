/*
 * Exercises CRegistry against a registry that ScopedRegistry sets up for each test. It covers
 * value enumeration in stored order, reads that come back empty for missing, empty or non-text
 * values, recursive key deletion with subkey enumeration, and the error number after a failed
 * write. Values are written through CRegistry, through kfreg, or by writing REGEDIT4 text straight
 * into the machine hive file, then read back through another path so each side checks the other.
 */
#include "core/CRegistry.h"

#include "tests/support/ScopedRegistry.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// These are the enumeration status after the last value and the status for a key that does not
// exist. A status of 0 means a value was returned.
constexpr std::int32_t NoMoreItems = 259;
constexpr std::int32_t NotFound = 2;

}  // namespace

TEST(CRegistry, EnumeratesValuesInRegistryOrderThenReportsTheEnd)
{
    ScopedRegistry scoped;
    CRegistry writer;
    // The values are written out of sorted order, so the expected list shows that enumeration
    // keeps insertion order.
    writer.SetMachineSetting("HARDWARE\\DEVICEMAP\\SERIALCOMM", "/dev/pts/4", "COM3");
    writer.SetMachineSetting("HARDWARE\\DEVICEMAP\\SERIALCOMM", "/dev/pts/2", "COM1");
    writer.SetMachineSetting("HARDWARE\\DEVICEMAP\\SERIALCOMM", "/dev/pts/9", "COM2");
    ASSERT_EQ(writer.ErrNumber(), 0);
    // The unnamed default value, written last, is enumerated last and shows as "=".
    ASSERT_EQ(kfreg::SetText(kfreg::Hive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", "", ""), kfreg::Status::Ok);

    CRegistry reg;
    QString name, value;
    QStringList seen;
    for (std::int32_t s = reg.FindFirstMachineValueKey("HARDWARE\\DEVICEMAP\\SERIALCOMM", name, value); s == 0;
         s = reg.FindNextMachineValue(name, value))
        seen << name + "=" + value;
    EXPECT_EQ(seen, QStringList({"/dev/pts/4=COM3", "/dev/pts/2=COM1", "/dev/pts/9=COM2", "="}));
    // Asking again past the end keeps returning NoMoreItems.
    EXPECT_EQ(reg.FindNextMachineValue(name, value), NoMoreItems);
    EXPECT_EQ(reg.CloseMachineValueKey(), 0);

    // A missing key returns the open status and leaves the outputs alone.
    name = "keep";
    value = "keep";
    EXPECT_EQ(reg.FindFirstMachineValueKey("HARDWARE\\NOWHERE", name, value), NotFound);
    EXPECT_EQ(name + value, "keepkeep");
}

TEST(CRegistry, OtherValueTypesLeaveTheTextOutputUnchanged)
{
    ScopedRegistry scoped;
    QDir().mkpath(scoped.registryDir());
    QFile hive(scoped.machineHivePath());
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
    // The dword value comes first in the key, before the text value.
    hive.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n\"Count\"=dword:00000003\n\"Text\"=\"a\"\n");
    hive.close();

    CRegistry reg;
    QString name, value = "before";
    ASSERT_EQ(reg.FindFirstMachineValueKey("K", name, value), 0);
    EXPECT_EQ(name, "Count");
    // The dword's name is returned, but the text output keeps its old content, and MachineSetting
    // reads the dword as empty.
    EXPECT_EQ(value, "before");
    EXPECT_EQ(reg.MachineSetting("K", "Count"), "");
    ASSERT_EQ(reg.FindNextMachineValue(name, value), 0);
    EXPECT_EQ(name + value, "Texta");
}

TEST(CRegistry, SettingsReadBackAndMissingOrEmptyReadEmpty)
{
    ScopedRegistry scoped;
    CRegistry reg;
    reg.SetMachineSetting("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin", "", "Kestrafin.LNSPlugInAPI");
    reg.SetMachineSetting("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin", "Empty", "");
    reg.SetMachineSetting("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin", "Nul", QString("ab") + QChar(u'\0') + "cd");
    // The key path is matched regardless of case, and an empty value name reads the default value.
    EXPECT_EQ(reg.MachineSetting("software\\lonworks\\lca\\plug-ins\\kestra_fin", ""), "Kestrafin.LNSPlugInAPI");
    EXPECT_EQ(reg.MachineSetting("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin", "Empty"), "");
    // A text with an embedded NUL reads back only up to the NUL.
    EXPECT_EQ(reg.MachineSetting("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin", "Nul"), "ab");
    EXPECT_EQ(reg.MachineSetting("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin", "Missing"), "");
    EXPECT_EQ(reg.MachineSetting("SOFTWARE\\Missing", "x"), "");
    // ScopedRegistry provides this value, pointing at its own directory.
    EXPECT_EQ(reg.MachineSetting("SOFTWARE\\LonWorks", "LonWorks Path"), scoped.lonWorksDir());

    reg.SetAppSetting("Window", "Left", "120");
    EXPECT_EQ(reg.AppSetting("Window", "Left"), "120");
    EXPECT_EQ(reg.AppSetting("Window", "Top"), "");
    kfreg::Value v;
    // AppSetting's section becomes a subkey under the current-user key checked here.
    EXPECT_EQ(kfreg::GetValue(kfreg::Hive::CurrentUser, "SOFTWARE\\LonWorks\\LCA\\Applets\\Kestra_Fin\\Window", "Left", v),
        kfreg::Status::Ok);
    EXPECT_EQ(reg.ErrNumber(), 0);
}

TEST(CRegistry, DeleteMachineKeyRemovesNestedSubkeys)
{
    ScopedRegistry scoped;
    CRegistry reg;
    for (const char* key : {"SOFTWARE\\Top\\A\\A1\\A11", "SOFTWARE\\Top\\A\\A2", "SOFTWARE\\Top\\B", "SOFTWARE\\Other"})
        reg.SetMachineSetting(key, "v", key);
    // The delete removes the key and all nested subkeys, and a second delete of the same key
    // returns false.
    EXPECT_TRUE(reg.DeleteMachineKey("SOFTWARE\\Top"));
    EXPECT_EQ(kfreg::KeyExists(kfreg::Hive::LocalMachine, "SOFTWARE\\Top"), kfreg::Status::NotFound);
    EXPECT_EQ(reg.MachineSetting("SOFTWARE\\Other", "v"), "SOFTWARE\\Other");
    EXPECT_FALSE(reg.DeleteMachineKey("SOFTWARE\\Top"));

    // Subkey enumeration walks the remaining subkeys in order and then gives "".
    EXPECT_EQ(reg.FindFirstMachineKey("SOFTWARE"), "LonWorks");
    EXPECT_EQ(reg.GetNextMachineKey(), "Other");
    EXPECT_EQ(reg.GetNextMachineKey(), "");
    // A missing key enumerates as an empty string straight away.
    EXPECT_EQ(reg.FindFirstMachineKey("SOFTWARE\\Nowhere"), "");
}

TEST(CRegistry, FailedWriteSetsTheErrorNumberAndLeavesACorruptHiveAlone)
{
    ScopedRegistry scoped;
    QDir().mkpath(scoped.registryDir());
    QFile hive(scoped.machineHivePath());
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
    // A hive file that is not in REGEDIT4 text form cannot be updated.
    hive.write("garbage\n");
    hive.close();

    CRegistry reg;
    reg.SetMachineSetting("SOFTWARE\\X", "v", "1");
    EXPECT_EQ(reg.ErrNumber(), CRegistry::ErrWriteFailed);
    EXPECT_TRUE(reg.ErrDescription().contains("HKLM.reg")) << reg.ErrDescription().toStdString();
    // The failed write leaves the corrupt file byte for byte as it was.
    EXPECT_EQ(scoped.machineHive(), "garbage\n");
    // Delete on the unreadable hive also fails.
    EXPECT_FALSE(reg.DeleteMachineKey("SOFTWARE\\X"));
    // ClearErr resets the error number to 0.
    reg.ClearErr();
    EXPECT_EQ(reg.ErrNumber(), 0);
}
