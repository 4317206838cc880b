/*
 * Builds the shared test channel in the globals CurrentChannel and CfgImage, and reads back grids
 * and message boxes.
 */
#include "tests/devicelink/UnitDetailsFixture.h"

// There is no range check; i indexes Members directly.
MemberRecord& M(int i) { return CurrentChannel.Members[static_cast<std::size_t>(i)]; }

void AddMember(const QString& name, IpAddress host, std::uint8_t targets, const MacAddress& mac)
{
    // The pre-increment makes members 1-based, so the first member added is index 1.
    const int i = ++CurrentChannel.MemberCount;
    MemberRecord& m = M(i);
    // Resetting the record drops any fields left in the slot by an earlier test.
    m = MemberRecord{};
    m.Name = name;
    m.HostIp = host;
    m.SubnetMask = MakeIp(255, 255, 255, 0);
    m.Gateway = MakeIp(10, 1, 0, 254);
    m.Targets = targets;
    m.MacRefresh = 30;
    m.Mac = mac;
}

void NorthChannel()
{
    // The whole channel is reset so MemberCount restarts at 0, giving Alpha 1, Beta 2 and Gamma 3.
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = QStringLiteral("North");
    CurrentChannel.GlobalIpMask = MakeIp(255, 255, 255, 0);
    CurrentChannel.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
    CurrentChannel.MulticastIp = MakeIp(224, 0, 1, 16);
    CurrentChannel.CentralMember = QStringLiteral("Alpha");
    AddMember(QStringLiteral("Alpha"), MakeIp(10, 1, 0, 1), 0, UnitMac);
    AddMember(QStringLiteral("Beta"), MakeIp(10, 1, 0, 2), 1);
    AddMember(QStringLiteral("Gamma"), MakeIp(10, 1, 0, 3), 0);
}

UnitConfigImage MemberImage(int i)
{
    // BuildMemberCfgImage fills the global CfgImage, so it is cleared and given the unit's MAC
    // first; a copy is returned.
    CfgImage = UnitConfigImage{};
    CfgImage.Mac = UnitMac;
    BuildMemberCfgImage(i);
    return CfgImage;
}

QStringList GridRows(const FlexGrid& grid)
{
    QStringList rows;
    // The loop starts at row 1 to skip the header and joins only the first three columns.
    for (int r = 1; r < grid.Rows(); ++r)
        rows << grid.TextMatrix(r, 0) + " | " + grid.TextMatrix(r, 1) + " | " + grid.TextMatrix(r, 2);
    return rows;
}

QStringList Titles(const MsgBoxResponder& boxes)
{
    QStringList t;
    for (const auto& b : boxes.boxes())
        t << b.title;
    return t;
}
