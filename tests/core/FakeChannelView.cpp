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
    if (!keepChanged)
        CurrentChannel.Changed = 1;
}
