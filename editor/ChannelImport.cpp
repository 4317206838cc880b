// Import of channel files into the channel being edited: "&Import File" of the "&Import/Export"
// menu. Stand-alone, an older channel file's members are added to the channel; in plug-in mode
// a channel file or an older channel file replaces the members, which are then matched with
// the devices of the LNS channel.
//
// The member table holds at most 96 members: the channel-file readers refuse a file that would
// take it past that, whole, with their "File Error" box, and leave the channel as it was.

#include "editor/fMainAlone.h"

#include "ui_fMainAlone.h"

#include "core/CfgImage.h"
#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsRecords.h"
#include "core/WindowWork.h"
#include "editor/ChannelViewPainter.h"
#include "editor/MemberGridEditing.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"

#include <QComboBox>
#include <QFileInfo>

#include <exception>

namespace {

const QString InvalidFileType = QStringLiteral("Invalid file type");

// While an import reads a file or removes members: the hourglass, and FileLoading set, so that no
// unit is asked about a half-imported channel. Both are put back however the import ends.
class ImportRunning {
public:
    ImportRunning() : pointer_(CurrentMousePointer())
    {
        SetMousePointer(MousePointer::Hourglass);
        FileLoading = true;
    }
    ~ImportRunning()
    {
        FileLoading = false;
        SetMousePointer(pointer_);
    }
    ImportRunning(const ImportRunning&) = delete;
    ImportRunning& operator=(const ImportRunning&) = delete;

private:
    MousePointer pointer_;
};

// Sets a flag for the lifetime of the guard.
class FlagSet {
public:
    explicit FlagSet(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagSet() { flag_ = false; }
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

private:
    bool& flag_;
};

// The devices of an LNS channel that can be members: those of the unit's program ID.
QList<lns::AppDevice> UnitDevices(const lns::Channel& channel)
{
    QList<lns::AppDevice> units;
    const auto devices = channel.AppDevices();
    const int count = devices.Count();
    for (int d = 1; d <= count; ++d) {
        const lns::AppDevice device = devices.Item(d);
        if (device.ProgramId() == HovUnitProgramId)
            units << device;
    }
    return units;
}

bool IsMemberName(const QString& name)
{
    for (int n = 1; n <= CurrentChannel.MemberCount; ++n)
        if (CurrentChannel.Members[n].Name == name)
            return true;
    return false;
}

}  // namespace

void fMainAlone::MenuImport_Click()
{
    // Members are imported into an open channel only: a channel without a name has no file. In
    // plug-in mode the channel file names the LNS channel it is imported into.
    if ((!IsPlugInMode() && RefuseWithoutChannel()) || !BeginChannelChange())
        return;
    const WindowWork work;  // its file dialog and boxes let events run
    CommonDialog& dialog = *ui->CommonDialog;
    dialog.CancelError = true;
    dialog.DialogTitle = QStringLiteral("Import File");
    dialog.Flags = 0x200004;  // no read-only check box, long file names
    dialog.InitDir = ProjectDir;
    if (IsPlugInMode()) {
        dialog.FileName = ProjectDir + QStringLiteral("*.uxp");
        dialog.Filter = QStringLiteral("Lonworks UXP file|*.uxp|DOS UX file (*.ux)|*.ux");
    } else {
        dialog.FileName = ProjectDir + QStringLiteral("*.ux");
        dialog.Filter = QStringLiteral("DOS UX file (*.ux)|*.ux");
    }
    if (!dialog.ShowOpen())
        return;  // Cancel ends the command without a word
    const QString path = dialog.FileName;

    // The type is in the last three characters of the name, in any case.
    const QString type = path.right(3).toLower();
    try {
        if (type == QLatin1String(".ux")) {
            ImportUxFile(path, !IsPlugInMode());
        } else if (type == QLatin1String("uxp") && IsPlugInMode()) {
            ImportUxpFileToLns(path);
        } else if (type == QLatin1String("uxp")) {
            Beep();
            MsgBox(QStringLiteral("File type must be '.UX'"), MsgButtons::OK, InvalidFileType, MsgIcon::None, 1, this);
        } else {
            Beep();
            MsgBox(QStringLiteral("File type must be either '.UXP' or '.UX'"), MsgButtons::OK, InvalidFileType,
                   MsgIcon::None, 1, this);
        }
    } catch (const std::exception&) {
        // An error while the import runs ends the command silently; the import has put its
        // pointer and FileLoading back on the way out.
    }
}

void fMainAlone::ImportUxFile(const QString& path, bool append)
{
    const lns::Channel fallback = lns_.Channel;
    const int modeBefore = ui->ComboIPMode->currentIndex();
    QStringList leftOut;
    QStringList unstorable;
    {
        const ImportRunning running;
        if (!LoadLegacyChannelFile(path, append, &leftOut, &unstorable))
            return;  // the reader has reported the error; the channel is as it was
    }
    if (ui->ComboIPMode->currentIndex() != modeBefore) {
        // The file changed the IP mode: the change takes effect as a choice in the combo does
        // (the central site, the members' target rules, the central entry kept for multicast).
        // The reader has shown "<none>" quietly; the combo's handling starts from the central
        // site the channel still holds.
        SetCentralText(CurrentChannel.CentralMember);
        ComboIPMode_Click();
    }
    if (IsPlugInMode()) {
        if (!ImportMembersToLns(fallback))
            return;  // abandoned: the channel was read again from LNS
        for (int n = 1; n <= CurrentChannel.MemberCount; ++n) {
            MemberRecord& member = CurrentChannel.Members[n];
            member.SyncStatus = GetMemberSyncStatus(n, true);
            member.RowBits |= RowBit::SyncPicture;
        }
    }
    ::RefreshChannelView(*this, false);
    leftOut.removeDuplicates();
    unstorable.removeDuplicates();
    QStringList texts;
    if (!leftOut.isEmpty())
        texts << QStringLiteral("The channel already holds members of these names; they were not imported: ")
                     + leftOut.join(QStringLiteral(", "));
    if (!unstorable.isEmpty())
        texts << QStringLiteral("A channel file cannot hold these member names; they were not imported: ")
                     + unstorable.join(QStringLiteral(", "));
    if (!texts.isEmpty()) {
        Beep();
        MsgBox(texts.join(QLatin1Char('\n')), MsgButtons::OK, QStringLiteral("Can Not Import Member"), MsgIcon::None, 1,
               this);
    }
}

void fMainAlone::ImportUxpFileToLns(const QString& path)
{
    // 1. The channel open before the import is where a failed lookup returns to.
    const lns::Channel fallback = lns_.Channel;
    const FlagSet skip(SkipChannelSelect);
    {
        const ImportRunning running;
        // 2.
        if (!LoadChannelFile(path, ChannelNameFrom::ChannelLine))
            return;
        // 3. The file's name stands for the channel in the combo.
        const QString fileName = QFileInfo(path).fileName();
        const QString shown = fileName.left(fileName.size() - 4);
        const QSignalBlocker quiet(ui->ComboCChannel);
        if (ui->ComboCChannel->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            ui->ComboCChannel->addItem(shown);
        ui->ComboCChannel->setCurrentText(shown);
    }
    // 4. The LNS channel of the name the file holds, in the network of the channel open before;
    // while none was loaded yet, in the one open now, which the window's channel then belongs to.
    if (ChannelLns.Network.IsNothing())
        ChannelLns = {LnsNetwork, LnsSystem};
    lns::Channel found;
    const auto channels = ChannelLns.Network.Channels();
    const int count = channels.Count();
    for (int c = 1; c <= count && found.IsNothing(); ++c) {
        const lns::Channel channel = channels.Item(c);
        if (channel.Name() == CurrentChannel.Name)
            found = channel;
    }
    if (!found.IsNothing()) {
        // The file opens only a channel that Configure would load: a refused one leaves the
        // window holding no channel, with nothing of the file or of the channel before to write.
        if (RefuseImportedLnsChannel(found, ChannelLns))
            return;
        // 5. The window holds the channel now, as after its load: a release of the LNS
        // application's last object leaves the shown window running.
        EndOnRelease = false;
        lns_.Channel = found;
        ImportMembersToLns(fallback);
        return;
    }
    // 6. Back to the channel open before.
    Beep();
    MsgBox(QStringLiteral("The LNS Database does not contain channel ") + CurrentChannel.Name, MsgButtons::OK,
           QStringLiteral("Can Not Import"), MsgIcon::None, 1, this);
    {
        const QSignalBlocker quiet(ui->ComboCChannel);
        ui->ComboCChannel->clear();
    }
    ::ClearGrid(*this);
    if (fallback.IsNothing()) {
        // No channel was shown before (none loaded yet, or its load refused): none is now.
        HoldNoChannel();
        ::RefreshChannelView(*this, true);
        return;
    }
    LoadLnsChannel(fallback, ChannelLns);
}

bool fMainAlone::ImportMembersToLns(const lns::Channel& fallback)
{
    ChannelRecord& ch = CurrentChannel;
    const QList<lns::AppDevice> units = UnitDevices(lns_.Channel);

    // 1. Every member needs the LNS device of its name.
    for (int i = 1; i <= ch.MemberCount;) {
        lns::AppDevice device;
        for (const lns::AppDevice& unit : units) {
            if (unit.Name() == ch.Members[i].Name) {
                device = unit;
                break;
            }
        }
        if (!device.IsNothing()) {
            // A member the file brought holds only what the file gave; the rest is the unit's.
            const bool fromFile = ch.Members[i].Device.IsNothing();
            ch.Members[i].Device = device;
            if (fromFile)
                LoadLNSMemberUnderFile(i, device, lns_);
            ++i;
            continue;
        }
        Beep();
        if (MsgBox(QStringLiteral("The LNS Database does not contain member ") + ch.Members[i].Name, MsgButtons::OKCancel,
                   QStringLiteral("Can Not Import Member"), MsgIcon::None, 1, this)
            == MsgResult::Cancel) {
            // The channel open before the import, as LNS holds it. The file's channel may hold no
            // unit, so that the channel combo cannot name it.
            {
                const QSignalBlocker quiet(ui->ComboCChannel);
                ui->ComboCChannel->clear();
            }
            ::ClearGrid(*this);
            LoadLnsChannel(fallback.IsNothing() ? lns_.Channel : fallback, ChannelLns);
            return false;
        }
        // The member goes; the next one moves into slot i.
        ui->fg->setRow(i);  // the selection is row i alone
        const FlagSet loading(FileLoading);
        findChild<MemberGridEditing*>()->MenuSDeleteMember_Click();
    }

    // 2. Every unit of the LNS channel becomes a member; the table ends at 96.
    QStringList left;
    for (const lns::AppDevice& unit : units) {
        const QString name = unit.Name();
        if (IsMemberName(name))
            continue;
        if (ch.MemberCount >= MaxMembers) {
            left << name;
            continue;
        }
        const int slot = ch.MemberCount + 1;
        ch.Members[slot].Device = unit;
        ch.Members[slot].Name = name;
        ch.MemberCount = static_cast<std::int16_t>(slot);
        // A unit whose records can be read only in part is a member all the same, as the channel
        // load makes it: what was read stays, the rest stays unread, and a save leaves its
        // records as they are unless the user sets a value.
        try {
            LoadLNSMember(slot, unit);
        } catch (const lns::LnsError&) {
        } catch (const CrcLibraryError&) {
        }
        ch.Members[slot].RowBits = RowBit::WholeRow;
        ch.Members[slot].ExpectedCrc = GetMemberCfgCrc(slot);
        ch.Members[slot].SyncStatus = GetMemberSyncStatus(slot, true);
    }

    // 3. and 4.
    ::RefreshChannelView(*this, false);
    if (!left.isEmpty()) {
        Beep();
        MsgBox(QStringLiteral("The channel holds %1 members, as many as it can: the LNS devices %2 were not added.")
                   .arg(MaxMembers)
                   .arg(left.join(QStringLiteral(", "))),
               MsgButtons::OK, QStringLiteral("Can Not Import Member"), MsgIcon::None, 1, this);
    }
    MsgBox(QStringLiteral("Save LNS Database to make update perminant"), MsgButtons::OK, QStringLiteral("Import Complete"),
           MsgIcon::None, 1, this);
    return true;
}
