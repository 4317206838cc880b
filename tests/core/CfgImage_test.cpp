/*
 * Checks how a unit's configuration image is laid out, filled and checksummed, and how a member's
 * sync status follows from the stored and reported CRCs. Expected CRCs come from a bitwise CRC-32
 * written here with the six MAC bytes zeroed. These are compared with the quillsum library loaded
 * at run time and with the program's own ComputeCfgCrc. The builder tests set up CurrentChannel
 * with MakeChannel and read results from the global CfgImage, which BuildMemberCfgImage,
 * GetFactoryCfgCrc and GetMemberCfgCrc all overwrite. The decision table drives
 * GetMemberSyncStatus against TestNetwork units whose nvoCfgCrc text is chosen per case.
 */
#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/Globals.h"
#include "tests/support/TestNetwork.h"
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// CRC-32 computed bit by bit, independently of the library's table.
std::uint32_t BitwiseCrc32(const std::uint8_t* data, std::size_t size)
{
    // This is reflected CRC-32: start from all ones, shift each bit out to the right, fold in
    // 0xEDB88320 when that bit was 1, and invert at the end. The expression 0u - (crc & 1u) is all
    // ones for a set bit and zero otherwise, so no branch is needed.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The configuration CRC: the MAC field counts as zeros.
std::uint32_t ConfigCrc32(const std::uint8_t* image409)
{
    // Working on a copy leaves the caller's image, MAC included, unchanged.
    std::uint8_t copy[CfgImageSize];
    std::memcpy(copy, image409, CfgImageSize);
    std::memset(copy, 0, 6);
    return BitwiseCrc32(copy, CfgImageSize);
}

IpAddress ExpectedCrcOf(const UnitConfigImage& image)
{
    const std::uint32_t crc = ConfigCrc32(image.ToBytes().data());
    // The CRC is packed into an IpAddress most significant byte first, the form the CRC functions
    // under test return.
    return MakeIp(crc >> 24, crc >> 16, crc >> 8, crc);
}

// The library lies beside the programs, where the program itself looks first.
QString LibraryPath() { return QDir(QCoreApplication::applicationDirPath()).filePath("libquillsum.so"); }

TEST(CfgImage, QuillsumComputesZlibCrc32MostSignificantByteFirst)
{
    QLibrary lib(LibraryPath());
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    using Crc32Fn = std::uint32_t (*)(const std::uint8_t*, std::size_t);
    using CfgFn = int (*)(std::uint8_t*, const std::uint8_t*);
    const auto crc32 = reinterpret_cast<Crc32Fn>(lib.resolve("QuillsumCrc32"));
    const auto getCfgCrc32 = reinterpret_cast<CfgFn>(lib.resolve("GetCfgCrc32"));
    ASSERT_TRUE(crc32 && getCfgCrc32);

    const char* check = "123456789";
    // The well-known CRC-32 check value shows the library uses the standard polynomial.
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);

    std::uint8_t image[CfgImageSize];
    for (std::size_t i = 0; i < CfgImageSize; ++i)
        image[i] = static_cast<std::uint8_t>(i * 31 + 7);
    std::uint8_t result[4] = {};
    // GetCfgCrc32 writes four result bytes, most significant first.
    getCfgCrc32(result, image);
    const std::uint32_t expected = ConfigCrc32(image);
    EXPECT_EQ(result[0], expected >> 24);
    EXPECT_EQ(result[1], (expected >> 16) & 0xFF);
    EXPECT_EQ(result[2], (expected >> 8) & 0xFF);
    EXPECT_EQ(result[3], expected & 0xFF);

    // The program's own path to the library gives the same CRC.
    const auto asImage = UnitConfigImage::FromBytes(std::bit_cast<UnitConfigImage::Bytes>(image));
    EXPECT_EQ(ComputeCfgCrc(asImage), MakeIp(result[0], result[1], result[2], result[3]));
}

TEST(CfgImage, FieldsLieAtTheUnitsOffsets)
{
    UnitConfigImage image{};
    image.Mac = MakeMac(1, 2, 3, 4, 5, 6);
    image.TargetIps[0] = MakeIp(11, 12, 13, 14);
    // Slot 95, the last of 96, starts at 6 + 95 × 4 = 386 and ends at 389, just before the mode
    // byte.
    image.TargetIps[95] = MakeIp(21, 22, 23, 24);
    image.IpMode = 3;
    image.HostIp = MakeIp(31, 32, 33, 34);
    image.HostMask = MakeIp(41, 42, 43, 44);
    image.MulticastIp = MakeIp(51, 52, 53, 54);
    image.Gateway = MakeIp(61, 62, 63, 64);
    image.MacRefresh = 70;
    image.TargetCount = 80;
    const auto bytes = image.ToBytes();
    ASSERT_EQ(bytes.size(), 409u);
    const struct {
        std::size_t offset;
        std::vector<std::uint8_t> content;
    } fields[] = {
        {0, {1, 2, 3, 4, 5, 6}},   {6, {11, 12, 13, 14}},    {386, {21, 22, 23, 24}},
        {390, {3}},                {391, {31, 32, 33, 34}},  {395, {41, 42, 43, 44}},
        {399, {51, 52, 53, 54}},   {403, {61, 62, 63, 64}},  {407, {70}},
        {408, {80}},
    };
    for (const auto& f : fields)
        for (std::size_t i = 0; i < f.content.size(); ++i)
            EXPECT_EQ(bytes[f.offset + i], f.content[i]) << "offset " << f.offset + i;
    // The struct's memory from its start matches ToBytes byte for byte.
    EXPECT_EQ(std::memcmp(bytes.data(), image.data(), bytes.size()), 0);  // the bytes in memory
    // FromBytes followed by ToBytes gives back the same bytes.
    EXPECT_EQ(UnitConfigImage::FromBytes(bytes).ToBytes(), bytes);
}

void AddMember(const QString& name, IpAddress host, std::uint8_t targets = 0)
{
    // MemberCount is incremented first, so members fill slots from 1, and the slot is reset before
    // its fields are set.
    MemberRecord& m = CurrentChannel.Members[++CurrentChannel.MemberCount];
    m = MemberRecord{};
    m.Name = name;
    m.HostIp = host;
    m.SubnetMask = MakeIp(255, 255, 255, 0);
    m.Targets = targets;
}

void MakeChannel()
{
    CurrentChannel = ChannelRecord{};
    CurrentChannel.IpMode = 3;
    CurrentChannel.MulticastIp = MakeIp(224, 0, 1, 16);
    CurrentChannel.CentralMember = "central";
    AddMember("a", MakeIp(10, 0, 0, 1));
    AddMember("central", MakeIp(10, 0, 0, 9));
    AddMember("none", IpAddress{});
    AddMember("twin", MakeIp(10, 0, 0, 1));  // same address as a
    AddMember("b", MakeIp(10, 0, 0, 2));
}

TEST(CfgImage, AllInChannelTargets)
{
    MakeChannel();
    MemberRecord& a = CurrentChannel.Members[1];
    a.Gateway = MakeIp(10, 0, 0, 254);
    a.MacRefresh = 15;
    CfgImage = UnitConfigImage{};
    CfgImage.Mac = MakeMac(9, 9, 9, 9, 9, 9);
    CfgImage.TargetIps[50] = MakeIp(1, 1, 1, 1);  // left from an earlier image
    // Under rule 0, member 1 targets the other members whose address is set and differs from its
    // own. That gives central and b in slot order, while none and twin are skipped.
    BuildMemberCfgImage(1);
    EXPECT_EQ(CfgImage.TargetCount, 2);
    EXPECT_EQ(CfgImage.TargetIps[0], MakeIp(10, 0, 0, 9));
    EXPECT_EQ(CfgImage.TargetIps[1], MakeIp(10, 0, 0, 2));
    for (int i = 2; i < CfgTargetSlots; ++i)
        EXPECT_EQ(CfgImage.TargetIps[i], IpAddress{}) << i;
    EXPECT_EQ(CfgImage.HostIp, MakeIp(10, 0, 0, 1));
    EXPECT_EQ(CfgImage.HostMask, MakeIp(255, 255, 255, 0));
    EXPECT_EQ(CfgImage.Gateway, MakeIp(10, 0, 0, 254));
    EXPECT_EQ(CfgImage.IpMode, 3);
    EXPECT_EQ(CfgImage.MulticastIp, MakeIp(224, 0, 1, 16));
    EXPECT_EQ(CfgImage.MacRefresh, 15);
    EXPECT_EQ(CfgImage.Mac, MakeMac(9, 9, 9, 9, 9, 9));  // not the builder's field

    // Alone among members without addresses: nothing to target.
    CurrentChannel.MemberCount = 0;
    AddMember("solo", MakeIp(10, 0, 0, 5));
    AddMember("x", IpAddress{});
    AddMember("y", IpAddress{});
    BuildMemberCfgImage(1);
    EXPECT_EQ(CfgImage.TargetCount, 0);
    for (const IpAddress& ip : CfgImage.TargetIps)
        EXPECT_EQ(ip, IpAddress{});
}

TEST(CfgImage, CentralSiteTargets)
{
    MakeChannel();
    CurrentChannel.Members[5].Targets = 1;  // b
    // With a non-zero rule, b targets the central site: the count is 1 and the central's address
    // comes first. Every other member follows in slot order, including the one without an address
    // and the duplicate, and b itself is left out.
    BuildMemberCfgImage(5);
    EXPECT_EQ(CfgImage.TargetCount, 1);
    const IpAddress expected[] = {MakeIp(10, 0, 0, 9), MakeIp(10, 0, 0, 1), IpAddress{}, MakeIp(10, 0, 0, 1)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CfgImage.TargetIps[i], expected[i]) << i;  // the member without address too
    EXPECT_EQ(CfgImage.TargetIps[4], IpAddress{});

    // Without a central member, slot 0 stays zero and all other members follow in slot order,
    // central among them.
    CurrentChannel.CentralMember = "<none>";
    CurrentChannel.Members[5].Targets = 7;  // any non-zero value is the central-site rule
    BuildMemberCfgImage(5);
    EXPECT_EQ(CfgImage.TargetCount, 1);
    const IpAddress noCentral[] = {IpAddress{}, MakeIp(10, 0, 0, 1), MakeIp(10, 0, 0, 9), IpAddress{},
                                   MakeIp(10, 0, 0, 1)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CfgImage.TargetIps[i], noCentral[i]) << i;
    EXPECT_EQ(CfgImage.TargetIps[5], IpAddress{});
}

// The member that is the central site sends to every other member, whatever rule it holds: one
// read from a file or from LNS, or kept from before the member became the central site.
TEST(CfgImage, TheCentralMemberSendsToAllWhateverItsRule)
{
    for (const std::uint8_t rule : {0, 1, 7}) {
        SCOPED_TRACE(int(rule));
        MakeChannel();
        CurrentChannel.Members[2].Targets = rule;  // central
        CfgImage = UnitConfigImage{};
        BuildMemberCfgImage(2);
        // The central member targets a, twin and b, giving a count of 3. Members with an address
        // are kept even when duplicated, while itself and none are left out.
        EXPECT_EQ(CfgImage.TargetCount, 3);
        const IpAddress expected[] = {MakeIp(10, 0, 0, 1), MakeIp(10, 0, 0, 1), MakeIp(10, 0, 0, 2), IpAddress{}};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(CfgImage.TargetIps[i], expected[i]) << i;
        // MemberOfUnknownCfgValue returns 0 for the central member whatever its rule.
        EXPECT_EQ(MemberOfUnknownCfgValue(2), 0);

        // Once another member is the central site, the rule it holds counts again.
        CurrentChannel.CentralMember = "b";
        BuildMemberCfgImage(2);
        EXPECT_EQ(CfgImage.TargetCount, rule == 0 ? 3 : 1);
        EXPECT_EQ(CfgImage.TargetIps[0], rule == 0 ? MakeIp(10, 0, 0, 1) : MakeIp(10, 0, 0, 2));
    }
}

TEST(CfgImage, CrcsCoverTheWholeImage)
{
    MakeChannel();
    // GetFactoryCfgCrc fills CfgImage with the factory image for the MAC and returns its CRC.
    const IpAddress factory = GetFactoryCfgCrc(MakeMac(0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34));
    EXPECT_EQ(CfgImage.Mac, MakeMac(0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34));
    // The other three host bytes are the MAC's last three: 0x85 = 133, 0x12 = 18 and 0x34 = 52.
    EXPECT_EQ(CfgImage.HostIp, MakeIp(30, 133, 18, 52));  // 0x9E AND 127 = 30
    EXPECT_EQ(CfgImage.HostMask, MakeIp(255, 255, 255, 0));
    EXPECT_EQ(CfgImage.Gateway, IpAddress{});
    EXPECT_EQ(CfgImage.MulticastIp, MakeIp(224, 0, 1, 16));
    EXPECT_EQ(CfgImage.IpMode, 2);
    EXPECT_EQ(CfgImage.MacRefresh, 0);
    EXPECT_EQ(CfgImage.TargetCount, 0);
    for (const IpAddress& ip : CfgImage.TargetIps)
        EXPECT_EQ(ip, IpAddress{});
    EXPECT_EQ(factory, ExpectedCrcOf(CfgImage));

    // The member CRC keeps the MAC of the image, does not depend on it (whatever unit was read
    // last), and changes with every field the unit holds.
    const IpAddress crcA = GetMemberCfgCrc(1);
    EXPECT_EQ(CfgImage.Mac, MakeMac(0x00, 0x0A, 0x9E, 0x85, 0x12, 0x34));
    EXPECT_EQ(crcA, ExpectedCrcOf(CfgImage));
    CfgImage.Mac = MakeMac(0x00, 0x0A, 0x9E, 0x01, 0x02, 0x03);
    // The MAC changes but the CRC does not, because the MAC field is zeroed for the sum.
    EXPECT_EQ(GetMemberCfgCrc(1), crcA);
    EXPECT_NE(crcA, GetMemberCfgCrc(5));
    CurrentChannel.Members[1].MacRefresh = 1;
    // A one-byte change in a member field changes the CRC.
    EXPECT_NE(GetMemberCfgCrc(1), crcA);
}

// The units behind the members: "nvoCfgCrc" holds the text each answers; "Silent" answers a
// CRC no case expects, so that a unit read where none should happen shows in UnitCrc.
QJsonObject SyncUnits()
{
    // Each fake unit carries commissioned and reachable flags and the text it answers for
    // nvoCfgCrc. Most units are named by that text, so a case can pick its unit from it.
    auto unit = [](const char* name, const char* crc, bool commissioned = true, bool reachable = true) {
        return QJsonObject{{"name", name}, {"commissioned", commissioned}, {"reachable", reachable},
                           {"variables", QJsonObject{{"nvoCfgCrc", crc}}}};
    };
    return TestNetwork::OneChannel({unit("NotCommissioned", "8.8.8.8", false), unit("Silent", "8.8.8.8"),
                                    unit("Unreachable", "1.1.1.1", true, false), unit("1.1.1.1", "1.1.1.1"),
                                    unit("2 . 2 . 2 . 2", "2 . 2 . 2 . 2"), unit("3.3.3.3", "3.3.3.3"),
                                    unit("7.7.7.7", "7.7.7.7"), unit("1.2.3.4.5", "1.2.3.4.5")});
}

// One row of the decision table: the globals and member fields set before GetMemberSyncStatus, its
// askUnit argument, and the status and UnitCrc text expected afterwards.
struct SyncCase {
    const char* name;
    bool plugIn;
    bool fileLoading;
    bool hasHost;
    std::int16_t downLoaded;
    int device;  // 0 none, 1 not commissioned, 2 commissioned
    bool askUnit;
    const char* unitText;  // what the unit answers for "nvoCfgCrc"
    const char* unitCrc;   // stored before
    std::uint8_t expected;
    const char* unitCrcAfter;
};

// ExpectedCrc 1.1.1.1, FactoryCrc 2.2.2.2 unless the case's name says both are 3.3.3.3.
TEST(CfgImage, SyncStateDecisionTable)
{
    TestNetwork network(SyncUnits());
    const SyncCase cases[] = {
        {"file loading", true, true, true, 3, 2, true, "1.1.1.1", "0.0.0.0", 2, "0.0.0.0"},
        {"no host address", true, false, false, 3, 2, true, "1.1.1.1", "1.1.1.1", 2, "1.1.1.1"},
        {"no host, stand-alone", false, false, false, 3, 0, false, "", "1.1.1.1", 2, "1.1.1.1"},
        {"stand-alone: stored state", false, false, true, 4, 0, true, "", "0.0.0.0", 4, "0.0.0.0"},
        {"stand-alone: stored 1", false, false, true, 1, 2, true, "1.1.1.1", "0.0.0.0", 1, "0.0.0.0"},
        {"not commissioned: factory", true, false, true, 2, 1, true, "1.1.1.1", "2.2.2.2", 4, "2.2.2.2"},
        {"not commissioned: expected", true, false, true, 2, 1, true, "", "1.1.1.1", 3, "1.1.1.1"},
        {"not commissioned: neither", true, false, true, 2, 1, true, "", "9.9.9.9", 2, "9.9.9.9"},
        {"not commissioned: both 3.3.3.3", true, false, true, 2, 1, false, "", "3.3.3.3", 4, "3.3.3.3"},
        {"no device: expected", true, false, true, 2, 0, true, "", "1.1.1.1", 3, "1.1.1.1"},
        {"asked: in sync", true, false, true, 2, 2, true, "1.1.1.1", "0.0.0.0", 3, "1.1.1.1"},
        {"asked: factory", true, false, true, 2, 2, true, "2 . 2 . 2 . 2", "0.0.0.0", 4, "2.2.2.2"},
        {"asked: both 3.3.3.3", true, false, true, 2, 2, true, "3.3.3.3", "0.0.0.0", 5, "3.3.3.3"},
        {"asked: out of sync", true, false, true, 2, 2, true, "7.7.7.7", "1.1.1.1", 1, "7.7.7.7"},
        {"asked: no answer", true, false, true, 2, 2, true, "Error", "1.1.1.1", 2, "1.1.1.1"},
        {"asked: not a CRC text", true, false, true, 2, 2, true, "1.2.3.4.5", "1.1.1.1", 2, "1.1.1.1"},
        {"not asked: stored in sync", true, false, true, 2, 2, false, "", "1.1.1.1", 3, "1.1.1.1"},
        {"not asked: nothing stored", true, false, true, 2, 2, false, "", "0.0.0.0", 2, "0.0.0.0"},
        {"not asked: out of sync", true, false, true, 2, 2, false, "", "5.5.5.5", 1, "5.5.5.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentChannel = ChannelRecord{};
        CurrentChannel.MemberCount = 1;
        MemberRecord& m = CurrentChannel.Members[1];
        m.HostIp = c.hasHost ? MakeIp(10, 0, 0, 1) : IpAddress{};
        m.DownLoaded = c.downLoaded;
        // Rows whose name contains "both" set the expected and factory CRC to the same value,
        // 3.3.3.3.
        const bool both = QString(c.name).contains("both");
        m.ExpectedCrc = both ? MakeIp(3, 3, 3, 3) : MakeIp(1, 1, 1, 1);
        m.FactoryCrc = both ? MakeIp(3, 3, 3, 3) : MakeIp(2, 2, 2, 2);
        m.UnitCrc = *ParseIp(c.unitCrc);
        lns::AppDevice device;
        // An empty unit text selects the Silent unit and "Error" selects the unreachable one. Any
        // other text names the unit that answers it.
        if (c.device == 1)
            device = network.device("NotCommissioned");
        else if (c.device == 2)
            device = network.device(QString(c.unitText).isEmpty() ? QStringLiteral("Silent")
                                    : QString(c.unitText) == "Error" ? QStringLiteral("Unreachable")
                                                                     : QString(c.unitText));
        m.Device = device;
        // AppStartMode and FileLoading are globals read by GetMemberSyncStatus, and they are reset
        // after the loop.
        AppStartMode = c.plugIn ? 1 : 0;
        FileLoading = c.fileLoading;

        EXPECT_EQ(GetMemberSyncStatus(1, c.askUnit), c.expected);
        EXPECT_EQ(m.UnitCrc, *ParseIp(c.unitCrcAfter));
    }
    CurrentChannel = ChannelRecord{};
    AppStartMode = 0;
    FileLoading = false;
    EXPECT_EQ(GetMemberSyncStatus(0, false), 2);   // never a slot outside 1..96
    EXPECT_EQ(GetMemberSyncStatus(97, false), 2);
}

TEST(CfgImage, MissingLibraryOrFunctionReachesTheCaller)
{
    // The library name is global, so it is saved before the failing cases and restored after them.
    const QString saved = CrcLibraryName();
    const struct {
        QString name;
        const char* text;
    } cases[] = {
        {"quillsum_absent", "could not be loaded"},
        {"libm.so.6", "has no function GetCfgCrc32"},
    };
    for (const auto& c : cases) {
        // The first name cannot be loaded at all; the second loads but lacks GetCfgCrc32.
        SetCrcLibraryName(c.name);
        try {
            GetFactoryCfgCrc(MacAddress{});
            ADD_FAILURE() << "no error for " << c.name.toStdString();
        } catch (const CrcLibraryError& error) {
            EXPECT_TRUE(error.text().contains(c.text)) << error.text().toStdString();
            EXPECT_TRUE(error.text().contains(c.name)) << error.text().toStdString();
        }
        EXPECT_THROW(GetMemberCfgCrc(1), CrcLibraryError);  // every call reports it
    }
    SetCrcLibraryName(saved);
    // After restoring the name, the factory CRC for an all-zero MAC matches the CRC of the image
    // the call left in CfgImage.
    const IpAddress crc = GetFactoryCfgCrc(MacAddress{});
    EXPECT_EQ(crc, ExpectedCrcOf(CfgImage));
}

}  // namespace
