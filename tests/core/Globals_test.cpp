#include "core/Addresses.h"
#include "core/Globals.h"

#include "FakeChannelView.h"

#include <gtest/gtest.h>

namespace {

void FillTwoMembers()
{
    CurrentChannel = ChannelRecord{};
    CurrentChannel.Name = "Hall";
    CurrentChannel.MemberCount = 2;
    CurrentChannel.Members[1].Name = "north";
    CurrentChannel.Members[2].Name = "south";
    CurrentChannel.GlobalIpMask = MakeIp(255, 0, 0, 0);
    CurrentChannel.IpMode = 3;
    CurrentChannel.CentralMember = "north";
}

TEST(Globals, NewChannelDefaultsKeepNameAndMembers)
{
    for (bool withView : {false, true}) {
        FillTwoMembers();
        std::optional<FakeChannelView> view;
        if (withView)
            view.emplace();
        SetNewChannelDefaults();
        EXPECT_EQ(CurrentChannel.ChangeBits, 30);
        EXPECT_EQ(CurrentChannel.GlobalIpMask, MakeIp(255, 255, 255, 0));
        EXPECT_EQ(CurrentChannel.IpMode, 2);
        EXPECT_EQ(CurrentChannel.MulticastIp, MakeIp(224, 0, 1, 16));
        EXPECT_EQ(CurrentChannel.CentralMember, "<none>");
        EXPECT_EQ(CurrentChannel.Name, "Hall");
        EXPECT_EQ(CurrentChannel.MemberCount, 2);
        EXPECT_EQ(CurrentChannel.Members[2].Name, "south");
        if (view) {
            EXPECT_EQ(view->calls, QStringList{"SetCentralComboEnabled false"});
            EXPECT_FALSE(view->centralEnabled);
        }
    }
    EXPECT_EQ(CurrentView(), nullptr);
}

TEST(Globals, ClearMemberTableKeepsTheOtherFields)
{
    FillTwoMembers();
    MemberRecord& m = CurrentChannel.Members[2];
    m.HostIp = MakeIp(10, 0, 0, 2);
    m.Targets = 1;
    m.Mac = MakeMac(1, 2, 3, 4, 5, 6);
    m.DownLoaded = 3;
    ClearMemberTable();
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    EXPECT_EQ(m.Name, "");
    EXPECT_EQ(m.HostIp, IpAddress{});
    EXPECT_EQ(m.Targets, 0);
    EXPECT_EQ(m.Mac, MakeMac(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(m.DownLoaded, 3);
}

TEST(Globals, StartModeAndBitValues)
{
    EXPECT_FALSE(IsPlugInMode());
    AppStartMode = 1;
    EXPECT_TRUE(IsPlugInMode());
    AppStartMode = 0;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(BitValue[i], 1 << i);
}

}  // namespace
