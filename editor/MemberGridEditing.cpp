#include "editor/MemberGridEditing.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "core/LnsValues.h"
#include "editor/ChannelViewPainter.h"
#include "editor/HbCombo.h"
#include "editor/IpBoxLarge.h"
#include "editor/IpCombo.h"
#include "editor/MemberNames.h"
#include "editor/NextTabControl.h"
#include "editor/fAddMember.h"
#include "editor/fMainAlone.h"
#include "editor/fRename.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// Grid columns.
constexpr int ColName = 0;
constexpr int ColHost = 1;
constexpr int ColMask = 2;
constexpr int ColGateway = 3;
constexpr int ColTargets = 4;
constexpr int ColMacRefresh = 5;
constexpr int ColSync = 6;

const QString CentralSiteText = QStringLiteral("Central Site");
const QString UnicastText = QStringLiteral("Unicast/Replicated");

bool Contains(const QWidget* outer, const QWidget* inner)
{
    return outer && inner && (inner == outer || outer->isAncestorOf(inner));
}

int MemberCount()
{
    return std::clamp<int>(CurrentChannel.MemberCount, 0, MaxMembers);
}

}  // namespace

MemberGridEditing::MemberGridEditing(fMainAlone& window) : QObject(&window), frm(window), fg(window.fg())
{
    frm.PendingDigit = 0;

    // The grid and its events.
    fg->setEditable(true);
    connect(fg, &FlexGrid::KeyDown, this, &MemberGridEditing::fg_KeyDown);
    connect(fg, &FlexGrid::BeforeEdit, this, &MemberGridEditing::fg_BeforeEdit);
    connect(fg, &FlexGrid::StartEdit, this, &MemberGridEditing::fg_StartEdit);
    connect(fg, &FlexGrid::AfterEdit, this, &MemberGridEditing::fg_AfterEdit);
    connect(fg, &FlexGrid::RightClicked, this, &MemberGridEditing::fg_RightMouseDown);
    connect(fg, &FlexGrid::CellDoubleClicked, this, [this](int, int) { fg_DblClick(); });

    // The editors laid over the cells.
    ipHostBox = qobject_cast<IpBoxLarge*>(frm.IpHostBox());
    ipSubCombo = qobject_cast<IpCombo*>(frm.IpSubCombo());
    ipGatewayBox = qobject_cast<IpBoxLarge*>(frm.IpGatewayBox());
    hbCombo = qobject_cast<HbCombo*>(frm.HbCombo());
    if (ipHostBox) {
        connect(ipHostBox, &IpBoxLarge::NewIp, this, &MemberGridEditing::IpHostBox_NewIp);
        connect(ipHostBox, &IpBoxLarge::TabClick, this, &MemberGridEditing::Editor_TabClick);
    }
    if (ipSubCombo) {
        connect(ipSubCombo, &IpCombo::NewIp, this, &MemberGridEditing::IpSubCombo_NewIp);
        connect(ipSubCombo, &IpCombo::TabClick, this, &MemberGridEditing::Editor_TabClick);
    }
    if (ipGatewayBox) {
        connect(ipGatewayBox, &IpBoxLarge::NewIp, this, &MemberGridEditing::IpGatewayBox_NewIp);
        connect(ipGatewayBox, &IpBoxLarge::TabClick, this, &MemberGridEditing::Editor_TabClick);
    }
    if (hbCombo) {
        connect(hbCombo, &HbCombo::NewHb, this, &MemberGridEditing::HbCombo_NewHb);
        connect(hbCombo, &HbCombo::TabClick, this, &MemberGridEditing::Editor_TabClick);
    }
    // An editor validates its entry when the focus is about to leave it.
    connect(qApp, &QApplication::focusChanged, this, &MemberGridEditing::FocusChanged);
    qApp->installEventFilter(this);

    // The address boxes leave the current member out of their duplicate test.
    previousRowProvider = SetCurrentGridRowProvider([grid = QPointer<FlexGrid>(fg)] { return grid ? grid->Row() : 0; });

    // Member commands and the download of a double-clicked member.
    connect(frm.bAddMember(), &QPushButton::clicked, this, &MemberGridEditing::bAddMember_Click);
    connect(frm.menuAction("MenuRename"), &QAction::triggered, this, &MemberGridEditing::MenuRename_Click);
    connect(frm.menuAction("MenuSDeleteMember"), &QAction::triggered, this, &MemberGridEditing::MenuSDeleteMember_Click);
    connect(this, &MemberGridEditing::DownloadCommand, &frm, &fMainAlone::MenuSDownload_Click);
}

MemberGridEditing::~MemberGridEditing()
{
    SetCurrentGridRowProvider(std::move(previousRowProvider));
}

int MemberGridEditing::CurrentMember() const
{
    const int row = fg->Row();
    return row >= 1 && row <= MemberCount() ? row : 0;
}

int MemberGridEditing::EditedMember() const
{
    return editRow >= 1 && editRow <= MemberCount() ? editRow : 0;
}

void MemberGridEditing::Repaint()
{
    frm.RefreshChannelView(false);
}

// ---- grid events -----------------------------------------------------------------------------

// A digit key without Shift, Control or Alt is remembered: when it starts an edit, the editor
// that takes over the cell gets it as its first input.
void MemberGridEditing::fg_KeyDown(int keyCode, Qt::KeyboardModifiers shift)
{
    const bool digit = keyCode >= Qt::Key_0 && keyCode <= Qt::Key_9;
    frm.PendingDigit = digit && shift == Qt::NoModifier ? keyCode : 0;
}

void MemberGridEditing::fg_BeforeEdit(int row, int col, bool& cancel)
{
    // The emptied row left by deleting the last member shows no member to edit.
    if (row < 1 || row > MemberCount()) {
        cancel = true;
        return;
    }
    switch (col) {
    case ColName:  // renamed through Rename Member only
    case ColSync:
        cancel = true;
        break;
    case ColTargets:
        // Target rules exist only with a central site (unicast/replicated mode), and the
        // central member itself always sends to all.
        if (!frm.ComboIPCentral()->isEnabled() || CurrentChannel.Members[row].Name == CurrentChannel.CentralMember)
            cancel = true;
        break;
    default:
        break;
    }
    // An edit is a change of the member table: none starts while a download writes its result
    // into a member (refused with its box).
    if (!cancel && !frm.BeginChannelChange())
        cancel = true;
}

QWidget* MemberGridEditing::EditorOfColumn(int col) const
{
    switch (col) {
    case ColHost: return ipHostBox;
    case ColMask: return ipSubCombo;
    case ColGateway: return ipGatewayBox;
    case ColMacRefresh: return hbCombo;
    default: return nullptr;
    }
}

void MemberGridEditing::fg_StartEdit(int row, int col, bool& cancel)
{
    if (QWidget* editor = EditorOfColumn(col)) {
        cancel = true;  // the editor replaces the grid's own
        // 1. Over the cell: the column is as wide as the editor and the row as high.
        const QRect cell = fg->CellRect(row, col);
        editor->move(editor->parentWidget()->mapFrom(fg, cell.topLeft()));
        // 2. The member's value. A cell that shows nothing opens its editor on no value: what
        //    the user enters there is a value set, whatever it is, the editor's 0 included.
        const MemberRecord& m = CurrentChannel.Members[row];
        const MemberValues known = m.KnownValues();
        const auto openIpEditor = [&known](auto* box, MemberValue v, const IpAddress& ip) {
            if (known.Has(v))
                box->setIpValue(IpToStr(ip, 0));
            else
                box->setNoIpValue();
        };
        switch (col) {
        case ColHost: openIpEditor(ipHostBox, MemberValue::HostIp, m.HostIp); break;
        case ColMask:
            openIpEditor(ipSubCombo, MemberValue::SubnetMask, m.SubnetMask);
            ipSubCombo->setIpGlobal(IpToStr(CurrentChannel.GlobalIpMask, 0));
            break;
        case ColGateway: openIpEditor(ipGatewayBox, MemberValue::Gateway, m.Gateway); break;
        case ColMacRefresh:
            if (known.Has(MemberValue::MacRefresh))
                hbCombo->setValue(m.MacRefresh);
            else
                hbCombo->setNoValue();
            break;
        default: break;
        }
        // 3. Shown, with the focus.
        activeEditor = editor;
        editRow = row;
        editor->show();
        editor->raise();
        editor->setFocus(Qt::OtherFocusReason);
        // 4. The digit that started the edit is the editor's first input.
        if (frm.PendingDigit != 0)
            ReplayPendingDigit(editor);
    }
    frm.PendingDigit = 0;
}

// Sends the remembered digit to the editor's focused field as a key stroke; it is handled before
// this returns.
void MemberGridEditing::ReplayPendingDigit(QWidget* editor)
{
    QWidget* target = QApplication::focusWidget();
    if (!Contains(editor, target)) {
        // The window is not the active one: the field the editor's focus goes to.
        target = editor;
        while (target->focusProxy())
            target = target->focusProxy();
    }
    const QString text(QChar(frm.PendingDigit));
    QKeyEvent press(QEvent::KeyPress, frm.PendingDigit, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, frm.PendingDigit, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void MemberGridEditing::fg_AfterEdit(int row, int col)
{
    if (col != ColTargets || row < 1 || row > MemberCount())
        return;
    MemberRecord& m = CurrentChannel.Members[row];
    m.Targets = static_cast<std::uint8_t>(fg->TextMatrix(row, col) == CentralSiteText ? TargetsCode::CentralSite
                                                                                       : TargetsCode::AllInChannel);
    m.ValuesSet.Add(MemberValue::Targets);
    m.RowBits |= RowBit::Targets;
    Repaint();
}

// The right button selects the row under the pointer and opens the member popup.
void MemberGridEditing::fg_RightMouseDown(int row, int col, const QPoint& globalPos)
{
    if (fg->Rows() <= 1 || frm.RefuseWithoutChannel())
        return;
    fg->setFocus(Qt::MouseFocusReason);
    if (row >= 1 && col >= 0)
        fg->setRow(row);
    else if (fg->Row() < 1)
        fg->setRow(1);
    fg->setCol(ColName);

    // Device commands reach a unit only through its commissioned LNS device.
    const int n = CurrentMember();
    const bool commissioned = IsPlugInMode() && n > 0 && IsCommissioned(CurrentChannel.Members[n].Device);
    for (const char* name : {"MenuSWink", "MenuSPulse", "MenuSReboot"})
        frm.menuAction(name)->setEnabled(commissioned);

    frm.MenuPopup()->popup(globalPos);
}

void MemberGridEditing::fg_DblClick()
{
    if (fg->Col() != ColName)
        return;
    // Members while no channel is open (imported into none) are refused; an empty grid leaves
    // it to the command.
    if (fg->Rows() > 1 && frm.RefuseWithoutChannel())
        return;
    emit DownloadCommand();
}

// ---- the editors -----------------------------------------------------------------------------

// The focus is leaving the editor for another control of the window: an invalid entry keeps it
// there, and the click that tried to move it does nothing.
void MemberGridEditing::FocusChanged(QWidget* old, QWidget* now)
{
    QWidget* editor = activeEditor;
    if (!editor || !Contains(editor, old) || !now || Contains(editor, now))
        return;
    if (now->window() != editor->window())
        return;  // a message box or the editor's own drop-down list
    bool cancel = false;
    Editor_Validate(editor, cancel);
    if (!cancel)
        return;
    if (!Contains(editor, QApplication::focusWidget()))
        editor->setFocus(Qt::OtherFocusReason);
    swallowPress = true;
    QTimer::singleShot(0, this, [this] { swallowPress = false; });
}

bool MemberGridEditing::eventFilter(QObject* watched, QEvent* event)
{
    if (swallowPress && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        swallowPress = false;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MemberGridEditing::Editor_Validate(QWidget* editor, bool& cancel)
{
    if (EditorEntryValid(editor))
        HideEditor();
    else
        cancel = true;
}

// The editor's own check: a valid changed entry raises its NewIp or NewHb, an invalid one is
// explained in the editor's box.
bool MemberGridEditing::EditorEntryValid(QWidget* editor)
{
    if (editor == ipHostBox || editor == ipGatewayBox)
        return static_cast<IpBoxLarge*>(editor)->ValidEntery();
    if (editor == ipSubCombo)
        return ipSubCombo->ValidEntery();
    if (editor == hbCombo)
        return hbCombo->ValidEntery();
    return true;
}

void MemberGridEditing::CloseEditor()
{
    QWidget* editor = activeEditor;
    if (!editor)
        return;
    activeEditor = nullptr;  // closed here: the focus moving away is no leaving to validate
    EditorEntryValid(editor);
    // The focus goes to the grid before the editor hides, so that it does not wander on.
    if (Contains(editor, QApplication::focusWidget()))
        fg->setFocus(Qt::OtherFocusReason);
    editor->hide();
}

void MemberGridEditing::HideEditor()
{
    if (QWidget* editor = activeEditor) {
        activeEditor = nullptr;  // hiding moves the focus: that is no leaving to validate
        editor->hide();
    }
}

void MemberGridEditing::Editor_TabClick(qint16 bestFit)
{
    // The editors check their entry before they raise TabClick, except the mask's drop-down:
    // "Global" taken there with Tab or Enter is reported by the check as the focus leaves, and
    // moving on is such a leaving. A refusal keeps the focus in the editor.
    QWidget* editor = activeEditor;
    if (editor && editor == ipSubCombo && !EditorEntryValid(editor))
        return;
    // The focus moves first (the entry has been validated: no second validation), then the editor
    // goes; hiding it while it held the focus would pass the focus on by itself.
    activeEditor = nullptr;
    QWidget* next = ControlAt(&frm, bestFit);
    if (!next || Contains(editor, next))
        next = fg;
    next->setFocus(Qt::TabFocusReason);
    if (editor)
        editor->hide();
}

void MemberGridEditing::IpHostBox_NewIp()
{
    const int r = EditedMember();
    if (r == 0)
        return;
    // Other members' target lists take this address: every unit whose image changes with it
    // is out of date as the edited one is.
    const MemberCfgImages before;
    MemberRecord& m = CurrentChannel.Members[r];
    m.HostIp = ParseIp(ipHostBox->IpValue()).value_or(IpAddress{});
    m.ValuesSet.Add(MemberValue::HostIp);
    m.RowBits |= RowBit::HostIp | RowBit::SyncPicture;
    before.MarkChanged();
    Repaint();
}

void MemberGridEditing::IpSubCombo_NewIp()
{
    if (const int r = EditedMember()) {
        CurrentChannel.Members[r].SubnetMask = ParseIp(ipSubCombo->IpValue()).value_or(IpAddress{});
        CurrentChannel.Members[r].ValuesSet.Add(MemberValue::SubnetMask);
        CurrentChannel.Members[r].RowBits |= RowBit::SubnetMask;
        Repaint();
    }
}

void MemberGridEditing::IpGatewayBox_NewIp()
{
    if (const int r = EditedMember()) {
        CurrentChannel.Members[r].Gateway = ParseIp(ipGatewayBox->IpValue()).value_or(IpAddress{});
        CurrentChannel.Members[r].ValuesSet.Add(MemberValue::Gateway);
        CurrentChannel.Members[r].RowBits |= RowBit::Gateway;
        Repaint();
    }
}

void MemberGridEditing::HbCombo_NewHb()
{
    if (const int r = EditedMember()) {
        CurrentChannel.Members[r].MacRefresh = hbCombo->Value();
        CurrentChannel.Members[r].ValuesSet.Add(MemberValue::MacRefresh);
        CurrentChannel.Members[r].RowBits |= RowBit::MacRefresh;
        Repaint();
    }
}

// ---- member commands ---------------------------------------------------------------------------

void MemberGridEditing::bAddMember_Click()
{
    if (frm.RefuseWithoutChannel() || !frm.BeginChannelChange())
        return;
    // The member table has 96 slots.
    if (CurrentChannel.MemberCount >= MaxMembers) {
        Beep();
        MsgBox(MemberTableFullText, MsgButtons::OK, NoticeTitle, MsgIcon::None, 1, &frm);
        return;
    }
    fAddMember dialog(*frm.ComboIPCentral(), *frm.ComboIPMode(), &frm);
    dialog.exec();
    Repaint();
}

void MemberGridEditing::MenuRename_Click()
{
    if (frm.RefuseWithoutChannel() || !frm.BeginChannelChange())
        return;
    if (CurrentMember() == 0)
        return;  // no member on the current row
    fRename dialog(CurrentMember(), &frm);
    dialog.exec();
    Repaint();
}

// Deletes the selected block of rows, without asking. The file or the LNS database changes only
// when the channel is saved.
void MemberGridEditing::MenuSDeleteMember_Click()
{
    if (frm.RefuseWithoutChannel() || !frm.BeginChannelChange())
        return;
    ChannelRecord& ch = CurrentChannel;
    // 1. The block: from the lower to the higher of the current row and the selection's end,
    //    as far as it shows members.
    const int first = std::min(fg->Row(), fg->RowSel());
    const int last = std::min(std::max(fg->Row(), fg->RowSel()), MemberCount());
    // 2.
    if (MemberCount() == 0 || first < 1 || first > last)
        return;
    const int n = last - first + 1;
    // The members before the block stay where they are; their images may lose the host
    // addresses of the deleted ones.
    const MemberCfgImages before;
    // 3. Close the gap.
    for (int i = first; i <= MemberCount() - n; ++i) {
        ch.Members[i] = ch.Members[i + n];
        ch.Members[i].RowBits = RowBit::WholeRow;
    }
    // The slots the block leaves behind hold copies of moved members: fresh again, so that the
    // next member filled in there starts clean.
    for (int i = MemberCount() - n + 1; i <= MemberCount(); ++i)
        ch.Members[i] = MemberRecord{};
    // 4. The grid loses as many rows; its last row stays, emptied, when no member is left.
    for (int k = 0; k < n; ++k) {
        if (ch.MemberCount > 1) {
            fg->RemoveItem(first);
        } else {
            for (int c = ColName; c <= ColMacRefresh; ++c)
                fg->setTextMatrix(first, c, QString());
        }
        --ch.MemberCount;
    }
    // 5.
    ch.Changed = 1;
    before.MarkChanged();
    Repaint();
    // 6.
    RebuildCentralCombo();
    // 7. Every target list changed.
    if (frm.ComboIPMode()->currentText() == UnicastText) {
        for (int i = 1; i <= MemberCount(); ++i) {
            ch.Members[i].DownLoaded = static_cast<std::int16_t>(SyncStatusCode::Unknown);
            ch.Members[i].RowBits |= RowBit::SyncPicture;
        }
        Repaint();
    }
}

// "<none>" and the remaining members' names. The central site stays shown when it is still a
// member; otherwise "<none>" is shown and the combo's own change handling makes it the choice.
// The list is refilled quietly: the passing "<none>" of the refill is no choice of the user's
// and must not reset the members' target rules.
void MemberGridEditing::RebuildCentralCombo()
{
    QComboBox* combo = frm.ComboIPCentral();
    const QString remembered = combo->currentText();
    int shown = 0;
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(NoCentralMember);
        for (int i = 1; i <= MemberCount(); ++i) {
            combo->addItem(CurrentChannel.Members[i].Name);
            if (CurrentChannel.Members[i].Name == remembered)
                shown = i;
        }
        combo->setCurrentIndex(shown);
    }
    if (combo->currentText() != remembered)
        frm.ComboIPCentral_Change();
}
