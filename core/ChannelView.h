#pragma once
// What the channel core asks of the main window while it loads or resets a channel: hiding and
// showing the member grid, filling and enabling the central-site combo, focus, scrolling and the
// repaint; and what the device-link windows read of it: the grid's current row, the channel
// combo's text, the open LNS channel and the window that owns their dialogs. The main window
// implements it and registers itself; while no view is registered the core works on the channel
// record alone.

#include "platform/lns/Lns.h"

#include <QString>

class QWidget;

class ChannelView {
public:
    virtual ~ChannelView() = default;

    virtual void HideMemberGrid() = 0;
    virtual void ShowMemberGrid() = 0;
    // Empties the grid's member rows and the member table (ClearMemberTable, core/Globals.h).
    virtual void ClearGrid() = 0;
    // Every grid row gets the height of the host-IP editor (IpHostBox).
    virtual void FitGridRowsToHostBox() = 0;
    // The grid shows its first member row at the top.
    virtual void ScrollGridToTop() = 0;

    // The channel combo (ComboCChannel) gets the keyboard focus.
    virtual void FocusChannelCombo() = 0;

    // The central-site combo (ComboIPCentral).
    virtual void ClearCentralCombo() = 0;
    virtual void AddCentralComboItem(const QString& text) = 0;
    virtual void SelectFirstCentralComboItem() = 0;
    // Enabled with the window background colour, or disabled with the menu colour.
    virtual void SetCentralComboEnabled(bool enabled) = 0;

    // The selected index of the IP-mode combo (ComboIPMode): 0 "Unicast/Replicated", 1 "Multicast".
    virtual int IpModeComboIndex() const = 0;

    // Brings the window into line with CurrentChannel's repaint bits. keepChanged false counts
    // the repaint as an edit (Changed := 1).
    virtual void RefreshChannelView(bool keepChanged) = 0;

    // The member grid's current row: row n shows member n of CurrentChannel, row 0 is the header.
    virtual int MemberGridRow() const = 0;
    // The text the channel combo (ComboCChannel) shows.
    virtual QString ChannelComboText() const = 0;
    // Plug-in mode: the LNS channel the window edits (nothing while none is open).
    virtual lns::Channel OpenLnsChannel() const = 0;
    // The window that owns the dialogs the device-link windows open for the whole program.
    virtual QWidget* OwnerWindow() = 0;
};

// The registered view, or nullptr. The main window registers itself when it loads and clears
// the registration (SetChannelView(nullptr)) when it goes.
void SetChannelView(ChannelView* view);
ChannelView* CurrentView();
