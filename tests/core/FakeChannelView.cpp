#include "FakeChannelView.h"

#include "core/Globals.h"

void FakeChannelView::ClearGrid()
{
    record("ClearGrid");
    ClearMemberTable();
}

void FakeChannelView::RefreshChannelView(bool keepChanged)
{
    record(keepChanged ? "RefreshChannelView keep" : "RefreshChannelView mark");
    viewBusyAtRefresh = ViewBusy;
    // The painter writes the IP-mode combo when its bit is set.
    if (CurrentChannel.ChangeBits & ChangeBit::IpMode)
        ipModeIndex = CurrentChannel.IpMode == 3 ? 0 : 1;
    if (!keepChanged)
        CurrentChannel.Changed = 1;
}
