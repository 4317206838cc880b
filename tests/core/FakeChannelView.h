/*
 * Implements every ChannelView hook by appending a line naming the call to calls, so a test can
 * compare the exact sequence a core routine produced with one QStringList. The public fields stand
 * for the view's state: tests preset them before the call and inspect them afterwards.
 */
#pragma once
// A stand-in main window for the channel core: records every call in order, answers the IP-mode
// combo index, grid row, channel text and LNS channel it is given, and registers itself for its
// lifetime.

#include "core/ChannelView.h"

#include <QStringList>

class FakeChannelView : public ChannelView {
public:
    // The constructor registers the fake and the destructor clears the registration, so the core
    // reaches this object only while it exists. A test that creates no view runs with none.
    FakeChannelView() { SetChannelView(this); }
    ~FakeChannelView() override { SetChannelView(nullptr); }

    void HideMemberGrid() override { record("HideMemberGrid"); gridVisible = false; }
    void ShowMemberGrid() override { record("ShowMemberGrid"); gridVisible = true; }
    void ClearGrid() override;
    void FitGridRowsToHostBox() override { record("FitGridRowsToHostBox"); }
    void ScrollGridToTop() override { record("ScrollGridToTop"); }
    void FocusChannelCombo() override { record("FocusChannelCombo"); }
    void ClearCentralCombo() override { record("ClearCentralCombo"); centralItems.clear(); }
    // An entry carries its argument when the call has one, such as "AddCentralComboItem north", so
    // the order of items is checked along with the calls.
    void AddCentralComboItem(const QString& text) override { record("AddCentralComboItem " + text); centralItems << text; }
    void SelectFirstCentralComboItem() override { record("SelectFirstCentralComboItem"); }
    void SetCentralComboEnabled(bool enabled) override
    {
        record(enabled ? "SetCentralComboEnabled true" : "SetCentralComboEnabled false");
        centralEnabled = enabled;
    }
    // These getters return whatever the test stored in ipModeIndex, gridRow, channelText and
    // lnsChannel. They record nothing, so reads never appear in calls.
    int IpModeComboIndex() const override { return ipModeIndex; }
    void RefreshChannelView(bool keepChanged) override;
    int MemberGridRow() const override { return gridRow; }
    QString ChannelComboText() const override { return channelText; }
    lns::Channel OpenLnsChannel() const override { return lnsChannel; }
    QWidget* OwnerWindow() override { return nullptr; }

    QStringList calls;
    QStringList centralItems;
    bool gridVisible = true;
    bool centralEnabled = true;
    // RefreshChannelView overwrites this only when the IP-mode change bit is set: IpMode 3 gives 0
    // and any other mode gives 1.
    int ipModeIndex = 1;
    int gridRow = 0;
    QString channelText;
    lns::Channel lnsChannel;
    // This is a copy of the global ViewBusy taken inside RefreshChannelView, so a test can see
    // what it held while the refresh ran.
    bool viewBusyAtRefresh = false;

private:
    void record(const QString& call) { calls << call; }
};
