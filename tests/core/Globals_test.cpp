/*
 * Tests the shared channel globals. SetNewChannelDefaults must reset the network settings but keep
 * the channel's name and members. ClearMemberTable must wipe the slots, including slots past the
 * member count. The start-mode flag and the bit table are checked as well. These tests write the
 * process-wide CurrentChannel and AppStartMode directly, so each one sets up the state it needs
 * and puts AppStartMode back to 0.
 */
#include "core/Addresses.h"
#include "core/Globals.h"

#include "FakeChannelView.h"

#include <gtest/gtest.h>

namespace {

// Members is used from index 1: slots 1 and 2 hold the two members that MemberCount counts. The
// mask, the IP mode and the central member all differ from what SetNewChannelDefaults writes, so
// the test can tell a reset field from one left alone.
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
    // One pass runs with no view registered and one runs with a FakeChannelView. With a view,
    // disabling the central combo must be its only call.
    for (bool withView : {false, true}) {
        FillTwoMembers();
        // The optional confines the view to one pass, so its destructor unregisters it before the
        // next pass and before the final CurrentView check.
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

TEST(Globals, ClearMemberTableLeavesFreshSlots)
{
    FillTwoMembers();
    MemberRecord& m = CurrentChannel.Members[2];
    m.HostIp = MakeIp(10, 0, 0, 2);
    m.Targets = 1;
    m.Mac = MakeMac(1, 2, 3, 4, 5, 6);
    m.MacRefresh = 120;
    m.DownLoaded = 3;
    m.UnitCrc = MakeIp(1, 2, 3, 4);
    // A slot beyond the count, as a delete leaves it: the next member filled in must not see it.
    CurrentChannel.Members[3].Mac = MakeMac(6, 5, 4, 3, 2, 1);
    ClearMemberTable();
    EXPECT_EQ(CurrentChannel.MemberCount, 0);
    // A default-constructed record serves as the reference, so the test does not depend on what
    // the default values are.
    const MemberRecord fresh;
    for (int n : {1, 2, 3}) {
        const MemberRecord& cleared = CurrentChannel.Members[n];
        EXPECT_EQ(cleared.Name, "");
        EXPECT_EQ(cleared.HostIp, fresh.HostIp);
        EXPECT_EQ(cleared.Targets, fresh.Targets);
        EXPECT_EQ(cleared.Mac, fresh.Mac);
        EXPECT_EQ(cleared.MacRefresh, fresh.MacRefresh);
        EXPECT_EQ(cleared.DownLoaded, fresh.DownLoaded);
        EXPECT_EQ(cleared.UnitCrc, fresh.UnitCrc);
    }
}

TEST(Globals, StartModeAndBitValues)
{
    EXPECT_FALSE(IsPlugInMode());
    AppStartMode = 1;
    EXPECT_TRUE(IsPlugInMode());
    AppStartMode = 0;
    // BitValue maps a bit index to its mask; for example, index 3 gives 1 << 3 = 8.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(BitValue[i], 1 << i);
}

}  // namespace
