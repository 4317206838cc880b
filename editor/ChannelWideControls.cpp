// The channel-wide controls of the main window: the global subnet mask, the IP address mode,
// the multicast address and the central-site member. An edit writes CurrentChannel, marks what
// must be repainted and asks the painter; the controls themselves are written back by the
// painter only.

#include "editor/fMainAlone.h"

#include "ui_fMainAlone.h"

#include "core/Addresses.h"
#include "core/Globals.h"
#include "editor/ChannelViewPainter.h"
#include "editor/IpBoxLarge.h"
#include "editor/NextTabControl.h"
#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

bool IsTabOrEnter(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The address an IP box holds, or 0.0.0.0 when its text is no address.
IpAddress BoxValue(const QWidget* box)
{
    return ParseIp(box->property("IpValue").toString()).value_or(IpAddress{});
}

bool ContainsWidget(const QWidget* outer, const QWidget* inner)
{
    return inner && (inner == outer || outer->isAncestorOf(inner));
}

// Takes the one mouse press that is being delivered, then goes away. Installed on the
// application while a press is giving the focus away: that press is the next one to arrive.
class SwallowNextPress : public QObject {
public:
    explicit SwallowNextPress(QObject* owner) : QObject(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        return true;
    }
};

}  // namespace

void fMainAlone::ConnectChannelWideControls()
{
    connect(ui->ComboIPMode, &QComboBox::currentIndexChanged, this, [this](int) { ComboIPMode_Click(); });
    // While a download runs, the user's pick or typing is refused as every edit of the channel is,
    // and the box shows the stored central site again.
    connect(ui->ComboIPCentral, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        if (RefuseWhileDownloading()) {
            ShowStoredCentralSite();
            return;
        }
        ComboIPCentral_Click();
    });
    // The text's change handling: typing here; a text written by code calls it itself
    // (SetCentralText). A selection from the list is a Click only. The list's index follows the
    // text, so that picking any entry other than the one shown is a change of index.
    connect(ui->ComboIPCentral->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        if (RefuseWhileDownloading()) {
            ShowStoredCentralSite();
            return;
        }
        KeepCentralIndexWithText();
        if (!centralEntryStart_)
            centralEntryStart_ = std::make_unique<MemberCfgImages>();
        ComboIPCentral_Change();
    });
    // No inline completion: the box would show a completed name while the typed part is stored.
    ui->ComboIPCentral->setCompleter(nullptr);
    ui->ComboIPMode->installEventFilter(this);
    ui->ComboIPCentral->installEventFilter(this);
    ui->ComboIPCentral->lineEdit()->installEventFilter(this);

    // The address boxes report an accepted new value and where the focus should go next.
    connect(ui->IpSubBox, &IpBoxLarge::NewIp, this, &fMainAlone::IpSubBox_NewIp);
    connect(ui->IpMulticastBox, &IpBoxLarge::NewIp, this, &fMainAlone::IpMulticastBox_NewIp);
    for (IpBoxLarge* box : {ui->IpSubBox, ui->IpMulticastBox})
        connect(box, &IpBoxLarge::TabClick, this, [this](qint16 bestFit) {
            if (QWidget* next = ControlAt(this, bestFit))
                next->setFocus();
        });
    // Validation before a box loses the focus: an invalid entry keeps the focus in the box.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        for (QWidget* box : {ui->IpSubBox, ui->IpMulticastBox})
            if (ContainsWidget(box, old) && !ContainsWidget(box, now))
                IpBoxFocusLeaving(box, now);
        if (ContainsWidget(ui->ComboIPCentral, old) && !ContainsWidget(ui->ComboIPCentral, now))
            EndCentralEntry();
    });
}

// ---- central site ------------------------------------------------------------------------------

void fMainAlone::ClearTargetsWithoutCentral()
{
    if (CurrentChannel.CentralMember != NoCentralMember)
        return;
    for (int n = 1; n <= MaxMembers; ++n) {
        CurrentChannel.Members[n].Targets = static_cast<std::uint8_t>(TargetsCode::AllInChannel);
        CurrentChannel.Members[n].ValuesSet.Add(MemberValue::Targets);
        CurrentChannel.Members[n].RowBits |= RowBit::Targets;
    }
    ::RefreshChannelView(*this, false);
}

void fMainAlone::ComboIPCentral_Click()
{
    ChannelRecord& ch = CurrentChannel;
    // Every "Central Site" member's image starts with the central member's host address. A pick
    // that follows typing ends the entry: the images are those from before the typing.
    const std::unique_ptr<MemberCfgImages> typed = std::move(centralEntryStart_);
    const MemberCfgImages before = typed ? *typed : MemberCfgImages{};
    const QString t = ui->ComboIPCentral->currentText();
    if (ch.CentralMember == NoCentralMember && t != NoCentralMember) {
        // A central site where there was none: every member sends to it.
        for (int n = 1; n <= MaxMembers; ++n) {
            ch.Members[n].Targets = static_cast<std::uint8_t>(TargetsCode::CentralSite);
            ch.Members[n].ValuesSet.Add(MemberValue::Targets);
            ch.Members[n].RowBits |= RowBit::Targets;
        }
    }
    ch.CentralMember = t;
    ch.Changed = 1;
    // The central member itself sends to all.
    for (int n = 1; n <= MaxMembers; ++n) {
        if (ch.Members[n].Name == ch.CentralMember) {
            ch.Members[n].Targets = static_cast<std::uint8_t>(TargetsCode::AllInChannel);
            ch.Members[n].ValuesSet.Add(MemberValue::Targets);
            ch.Members[n].RowBits |= RowBit::Targets;
            break;
        }
    }
    ClearTargetsWithoutCentral();
    before.MarkChanged();
    ::RefreshChannelView(*this, false);
}

void fMainAlone::SetCentralText(const QString& text)
{
    // The text of another channel, or read again: what was being typed is gone with it.
    centralEntryStart_.reset();
    {
        const QSignalBlocker quiet(ui->ComboIPCentral);
        ui->ComboIPCentral->setEditText(text);
    }
    KeepCentralIndexWithText();
    ComboIPCentral_Change();
}

// The list's current index := the entry equal to the text (-1 for none), quietly; the text, the
// cursor and the selection in it stay as they are.
void fMainAlone::KeepCentralIndexWithText()
{
    QComboBox* combo = ui->ComboIPCentral;
    QLineEdit* edit = combo->lineEdit();
    const QString text = edit->text();
    const int index = CentralEntryOf(text);
    if (combo->currentIndex() == index)
        return;
    const int cursor = edit->cursorPosition();
    const QSignalBlocker quiet(combo);
    const QSignalBlocker quietText(edit);
    combo->setCurrentIndex(index);
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

// The central-site box shows the stored central site again, quietly: an edit was refused.
void fMainAlone::ShowStoredCentralSite()
{
    {
        const QSignalBlocker quiet(ui->ComboIPCentral);
        const QSignalBlocker quietText(ui->ComboIPCentral->lineEdit());
        ui->ComboIPCentral->setEditText(CurrentChannel.CentralMember);
    }
    KeepCentralIndexWithText();
}

// A new central-site text repaints the members whose image it changed, and nothing else. While
// the user types, each key shows at once the Targets cells the text changes (the central member
// sends to all), and the members whose image changed are marked when the entry ends
// (EndCentralEntry): a text typed over and back again changes no unit's configuration.
void fMainAlone::ComboIPCentral_Change()
{
    ChannelRecord& ch = CurrentChannel;
    if (!centralEntryStart_) {
        const MemberCfgImages before;
        ch.CentralMember = ui->ComboIPCentral->currentText();
        ch.Changed = 1;
        ClearTargetsWithoutCentral();
        if (before.MarkChanged())
            ::RefreshChannelView(*this, false);
        return;
    }
    const int count = std::clamp<int>(ch.MemberCount, 0, MaxMembers);
    std::vector<bool> sentToAll;
    for (int n = 1; n <= count; ++n)
        sentToAll.push_back(SendsToAllInChannel(ch, ch.Members[n]));
    ch.CentralMember = ui->ComboIPCentral->currentText();
    ch.Changed = 1;
    ClearTargetsWithoutCentral();
    bool repaint = false;
    for (int n = 1; n <= count; ++n) {
        if (SendsToAllInChannel(ch, ch.Members[n]) != sentToAll[static_cast<std::size_t>(n - 1)]) {
            ch.Members[n].RowBits |= RowBit::Targets;
            repaint = true;
        }
    }
    if (repaint)
        ::RefreshChannelView(*this, true);
}

void fMainAlone::EndCentralEntry()
{
    const std::unique_ptr<MemberCfgImages> start = std::move(centralEntryStart_);
    if (start && start->MarkChanged())
        ::RefreshChannelView(*this, false);
}

// The central-site list's entry showing exactly `name`, or -1.
int fMainAlone::CentralEntryOf(const QString& name) const
{
    return ui->ComboIPCentral->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Selects an entry of the central-site list so that its selection handling runs, also when the
// entry was selected already.
void fMainAlone::SelectCentralEntry(int index)
{
    QComboBox* combo = ui->ComboIPCentral;
    if (index < 0 || index >= combo->count())
        return;
    if (combo->currentIndex() != index) {
        combo->setCurrentIndex(index);  // raises the selection handling
        return;
    }
    {
        const QSignalBlocker quiet(combo);
        combo->setEditText(combo->itemText(index));
    }
    ComboIPCentral_Click();
}

void fMainAlone::PaintCentralCombo(bool enabled)
{
    // Enabled: the window background; disabled: the menu colour.
    QPalette palette = ui->ComboIPCentral->palette();
    const QColor color = enabled ? QApplication::palette().color(QPalette::Base)
                                 : QApplication::palette().color(QPalette::Window);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Disabled, QPalette::Base, color);
    ui->ComboIPCentral->setPalette(palette);
}

// ---- IP address mode ------------------------------------------------------------------------------

void fMainAlone::ComboIPMode_Click()
{
    ChannelRecord& ch = CurrentChannel;
    if (ch.ChangeBits & ChangeBit::IpMode)
        return;  // the painter is writing the combo
    if (!BeginChannelChange()) {
        // The box let events run: the mode shown again is the one stored now.
        const QSignalBlocker quiet(ui->ComboIPMode);
        ui->ComboIPMode->setCurrentIndex(
            CurrentChannel.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast) ? 1 : 0);
        return;
    }
    if (ui->ComboIPMode->currentIndex() == 0) {
        ch.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
        ui->ComboIPCentral->setEnabled(true);
        // The member chosen before, by name: the list may have changed meanwhile (a member
        // deleted, a load); a member no longer listed gives "<none>".
        SelectCentralEntry(std::max(0, CentralEntryOf(SavedCentralMember)));
        PaintCentralCombo(true);
    } else {
        ch.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
        // A typed text that names no entry is no choice to come back to.
        const QString shown = ui->ComboIPCentral->currentText();
        SavedCentralMember = CentralEntryOf(shown) >= 0 ? shown : NoCentralMember;
        SelectCentralEntry(0);
        ui->ComboIPCentral->setEnabled(false);
        PaintCentralCombo(false);
    }
    ch.Changed = 1;
    ch.ChangeBits |= ChangeBit::IpMode;
    ::RefreshChannelView(*this, false);
}

// ---- global mask and multicast address -------------------------------------------------------------

// The box shows the stored address again and takes it as the start of the next entry: its new
// address was refused.
void fMainAlone::ShowStoredAddress(IpBoxLarge* box, const IpAddress& stored)
{
    box->setIpValue(IpToStr(stored, 0));
    box->EndEntry();
}

void fMainAlone::IpSubBox_NewIp()
{
    if (!BeginChannelChange()) {
        ShowStoredAddress(ui->IpSubBox, CurrentChannel.GlobalIpMask);
        return;
    }
    ChannelRecord& ch = CurrentChannel;
    const IpAddress old = ch.GlobalIpMask;
    ch.GlobalIpMask = BoxValue(ui->IpSubBox);
    ch.ChangeBits |= ChangeBit::GlobalMask;
    // Members that followed the channel mask follow it to the new value.
    for (int n = 1; n <= ch.MemberCount && n <= MaxMembers; ++n) {
        MemberRecord& m = ch.Members[n];
        if (IpEqual(m.SubnetMask, ch.GlobalIpMask))
            m.RowBits |= RowBit::SubnetMask;
        // A mask the member's load could not read followed nothing.
        if (IpEqual(m.SubnetMask, old) && m.KnownValues().Has(MemberValue::SubnetMask)) {
            m.SubnetMask = ch.GlobalIpMask;
            m.ValuesSet.Add(MemberValue::SubnetMask);
        }
    }
    ::RefreshChannelView(*this, false);
}

void fMainAlone::IpMulticastBox_NewIp()
{
    if (!BeginChannelChange()) {
        ShowStoredAddress(ui->IpMulticastBox, CurrentChannel.MulticastIp);
        return;
    }
    CurrentChannel.MulticastIp = BoxValue(ui->IpMulticastBox);
    CurrentChannel.ChangeBits |= ChangeBit::Multicast;
    ::RefreshChannelView(*this, false);
}

bool fMainAlone::CheckChannelWideEntries()
{
    for (IpBoxLarge* box : {ui->IpSubBox, ui->IpMulticastBox}) {
        if (!box->EntryPending())
            continue;
        if (!box->isEnabled())
            box->EndEntry();  // no entry of the user's: the box shows its address again
        else if (!box->ValidEntery())
            return false;  // refused with its box; the focus is back in the box
    }
    return true;
}

void fMainAlone::EndChannelWideEntries()
{
    for (IpBoxLarge* box : {ui->IpSubBox, ui->IpMulticastBox})
        box->EndEntry();
}

// The focus is moving from an address box to another control of this window: the box checks
// and stores its entry (a changed valid address raises NewIp). An invalid entry has put the
// focus back on the refused field already; the click that was taking the focus away must not
// act on its control either (a Save would otherwise store the old address while the box shows
// the refused one). The focus moving to another window (a message box, another program) is no
// leaving of the control.
void fMainAlone::IpBoxFocusLeaving(QWidget* box, QWidget* now)
{
    auto* ipBox = qobject_cast<IpBoxLarge*>(box);
    if (!ipBox || !now || now->window() != window() || !ipBox->isEnabled())
        return;
    if (ipBox->ValidEntery() || QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    qApp->installEventFilter(new SwallowNextPress(this));
}

// ---- keys ---------------------------------------------------------------------------------------

bool fMainAlone::ComboIPMode_KeyDown(int key)
{
    if (!IsTabOrEnter(key))
        return false;
    if (ui->IpMulticastBox->isEnabled())
        ui->IpMulticastBox->setFocus();
    else
        ui->ComboIPCentral->setFocus();
    return true;
}

bool fMainAlone::ComboIPCentral_KeyDown(int key)
{
    if (!IsTabOrEnter(key))
        return false;
    EndCentralEntry();
    // The first member's host address cell becomes current; without members nothing happens.
    if (ui->fg->Rows() > 1) {
        ui->fg->setRow(1);
        ui->fg->setCol(1);
    }
    return true;
}

bool fMainAlone::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == ui->ComboIPMode)
            return ComboIPMode_KeyDown(key);
        if (watched == ui->ComboIPCentral || watched == ui->ComboIPCentral->lineEdit())
            return ComboIPCentral_KeyDown(key);
        if (watched == ui->ComboCChannel)
            return IsTabOrEnter(key);  // Tab and Enter are discarded
    }
    return QMainWindow::eventFilter(watched, event);
}
