// Channel files in the project directory: choosing the directory, the channel list in the
// channel combo, switching channels, New Channel, Save, Save As, Export and Reload. In plug-in
// mode the same commands work on the LNS database.
//
// A save that fails has shown its "File Error" box; the channel then keeps its unsaved-changes
// flag and nothing that would leave it goes on, so no edit is lost behind the user's back.

#include "editor/fMainAlone.h"

#include "ui_fMainAlone.h"

#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "editor/ChannelViewPainter.h"
#include "editor/fNewChannel.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

namespace {

const QString CanNotSave = QStringLiteral("Can Not Save");

// Sets a flag for the lifetime of the guard; it is cleared however the operation ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

QString SaveQuestion()
{
    return QStringLiteral("Save changes to Channel: ") + CurrentChannel.Name;
}

// The channel file of a name in a directory. The extension is matched without regard to case,
// as the channel list does: a channel listed from "Name.UXP" is read from and saved back to that
// file. Without such a file the name gets the extension ".uxp".
QString ChannelFileIn(const QString& directory, const QString& name)
{
    const QString extension = QStringLiteral(".uxp");
    const QString usual = name + extension;
    if (QFileInfo(directory + usual).isFile())
        return directory + usual;
    const auto files = QDir(directory).entryList({QLatin1Char('*') + extension}, QDir::Files);
    for (const QString& file : files)
        if (file.size() == usual.size() && file.startsWith(name) && file.endsWith(extension, Qt::CaseInsensitive))
            return directory + file;
    return directory + usual;
}

// Whether two paths name one folder, however each is written ("a//b", "a/./b/", a link).
bool SameFolder(const QString& a, const QString& b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

}  // namespace

void fMainAlone::ConnectChannelFiles()
{
    connect(ui->SelectProjectDir, &QAction::triggered, this, &fMainAlone::SelectProjectDir_Click);
    connect(ui->mChannel, &QAction::triggered, this, &fMainAlone::mChannel_Click);
    connect(ui->bSave, &QPushButton::clicked, this, &fMainAlone::bSave_Click);
    connect(ui->MenuSSave, &QAction::triggered, this, &fMainAlone::MenuSSave_Click);
    connect(ui->MenuSSaveAs, &QAction::triggered, this, &fMainAlone::MenuSSaveAs_Click);
    connect(ui->MenuExport, &QAction::triggered, this, &fMainAlone::MenuExport_Click);
    connect(ui->MenuSReload, &QAction::triggered, this, &fMainAlone::MenuSReload_Click);
    connect(ui->ComboCChannel, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            ComboCChannel_Click();
    });
    ui->ComboCChannel->installEventFilter(this);
}

QString fMainAlone::ChannelFilePath(const QString& name)
{
    return ChannelFileIn(ProjectDir, name);
}

bool fMainAlone::SaveCurrentChannelFile()
{
    if (RefuseWithoutChannel())
        return false;
    return SaveChannelFile(ChannelFilePath(CurrentChannel.Name));
}

bool fMainAlone::RefuseWithoutChannel()
{
    if (!CurrentChannel.Name.isEmpty())
        return false;
    Beep();
    // Plug-in mode has no New Channel: LNS names the channels.
    MsgBox(IsPlugInMode() ? QStringLiteral("No channel is open. Choose a channel in the list.")
                          : QStringLiteral("No channel is open. Choose a channel in the list or create one with New Channel."),
           MsgButtons::OK, QStringLiteral("Notice!"), MsgIcon::None, 1, this);
    return true;
}

bool fMainAlone::HasUnsavedChannel() const
{
    return CurrentChannel.Changed == 1 && !CurrentChannel.Name.isEmpty();
}

bool fMainAlone::ValidateCentralSite(const QString& title)
{
    const ChannelRecord& ch = CurrentChannel;
    if (ch.CentralMember == NoCentralMember)
        return true;
    for (int n = 1; n <= ch.MemberCount && n <= MaxMembers; ++n)
        if (ch.Members[n].Name == ch.CentralMember)
            return true;
    Beep();
    MsgBox(QStringLiteral("Central Site is not a vaild Name"), MsgButtons::OK, title, MsgIcon::None, 1, this);
    return false;
}

// Selects the channel combo's entry of a name, without starting a switch.
void fMainAlone::SelectChannelEntry(const QString& name)
{
    const int index = ui->ComboCChannel->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->ComboCChannel->setCurrentIndex(index);
}

// ---- start and project directory ----------------------------------------------------------------

void fMainAlone::OpenProjectAtStart()
{
    const FlagGuard skip(SkipChannelSelect);
    fSelectProjectDir::unload();
    fSelectProjectDir::instance().OkBtn_Enter();
    fSelectProjectDir::unload();
    SetNewChannelDefaults();
    ::ClearGrid(*this);
    if (ui->ComboCChannel->count() > 0) {
        ui->ComboCChannel->setCurrentIndex(0);
        LoadChannelFile(ChannelFilePath(ui->ComboCChannel->itemText(0)));
    }
    ::RefreshChannelView(*this, true);
}

void fMainAlone::SelectProjectDir_Click()
{
    if (!BeginChannelChange())
        return;
    const FlagGuard skip(SkipChannelSelect);
    const QString oldDir = ProjectDir;
    const QString oldStoredDir = StoredDirPath();
    const QString oldEntry = ui->ComboCChannel->currentText();
    QStringList oldChannels;
    for (int i = 0; i < ui->ComboCChannel->count(); ++i)
        oldChannels << ui->ComboCChannel->itemText(i);
    fSelectProjectDir::unload();
    // The window opens on the folder in use: a registry that cannot be written may still hold
    // another one.
    fSelectProjectDir::instance().setDir1Path(QDir::cleanPath(ProjectDir));
    ExecModal(fSelectProjectDir::instance());
    fSelectProjectDir::unload();
    if (IsPlugInMode())
        return;
    if (SameFolder(ProjectDir, oldDir)) {
        // The same folder: nothing changes but its list, read again, which still shows the open
        // channel; should that channel's file have gone meanwhile, the list stays as it was.
        if (!oldEntry.isEmpty()
            && ui->ComboCChannel->findText(oldEntry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            ui->ComboCChannel->clear();
            ui->ComboCChannel->addItems(oldChannels);
        }
        SelectChannelEntry(oldEntry);
        return;
    }
    // The dialog's Ok has made the new directory the project's already. A save that is refused or
    // fails takes that back: the user stays in the old directory with the old channel and its
    // edits, whose next save goes where the channel came from.
    const auto stayInOldDirectory = [&] {
        ProjectDir = oldDir;
        if (StoredDirPath() != oldStoredDir)
            StoreDirPath(oldStoredDir);
        ui->ComboCChannel->clear();
        ui->ComboCChannel->addItems(oldChannels);
        SelectChannelEntry(CurrentChannel.Name);
    };
    if (HasUnsavedChannel()) {
        if (MsgBox(SaveQuestion(), MsgButtons::YesNo, QStringLiteral("File"), MsgIcon::None, 1, this) == MsgResult::Yes) {
            if (!ValidateCentralSite(CanNotSave)) {
                stayInOldDirectory();
                ui->ComboIPCentral->setFocus();
                return;
            }
            // The channel is saved where it came from.
            if (!SaveChannelFile(ChannelFileIn(oldDir, CurrentChannel.Name))) {
                stayInOldDirectory();
                return;
            }
        }
    }
    // The old channel is settled, saved or its edits dropped: no second question comes for it,
    // and nothing of it, not even its name, may be saved into the new directory.
    CurrentChannel.Name.clear();
    CurrentChannel.Changed = 0;
    SetNewChannelDefaults();
    ::ClearGrid(*this);
    if (ui->ComboCChannel->count() > 0) {
        ui->ComboCChannel->setCurrentIndex(0);
        LoadChannelFile(ChannelFilePath(ui->ComboCChannel->itemText(0)));
    } else {
        mChannel_Click();
    }
    ::RefreshChannelView(*this, true);
}

// ---- new channel ------------------------------------------------------------------------------

void fMainAlone::mChannel_Click()
{
    if (!BeginChannelChange())
        return;
    const FlagGuard skip(SkipChannelSelect);
    if (HasUnsavedChannel()) {
        if (MsgBox(SaveQuestion(), MsgButtons::YesNo, QStringLiteral("File"), MsgIcon::None, 1, this) == MsgResult::Yes) {
            if (!ValidateCentralSite(CanNotSave)) {
                ui->ComboIPCentral->setFocus();
                return;
            }
            if (!SaveCurrentChannelFile())
                return;
        }
    }
    FormCanceled = false;
    fNewChannel::unload();
    if (ExecModal(fNewChannel::instance()) != QDialog::Accepted)
        FormCanceled = true;  // closed in any way other than OK
    fNewChannel::unload();
    if (FormCanceled)
        return;
    ::ClearGrid(*this);
    ::RefreshChannelView(*this, false);
    CurrentChannel.Changed = 0;
}

// ---- save, save as, export, reload ------------------------------------------------------------------

void fMainAlone::bSave_Click()
{
    CloseCellEditor();
    if (!CheckChannelWideEntries())
        return;
    if (IsPlugInMode() ? !SaveLNSDatabase() : !SaveCurrentChannelFile())
        return;  // the edits stay marked unsaved
    CurrentChannel.Changed = 0;
}

void fMainAlone::MenuSSave_Click()
{
    bSave_Click();
}

void fMainAlone::MenuSSaveAs_Click()
{
    CloseCellEditor();
    if (!CheckChannelWideEntries())
        return;
    if (!ValidateCentralSite(CanNotSave)) {
        ui->ComboIPCentral->setFocus();
        return;
    }
    if (IsPlugInMode())
        SaveLNSDatabase();
    else
        MenuExport_Click();
}

void fMainAlone::MenuExport_Click()
{
    CloseCellEditor();
    if (!CheckChannelWideEntries())
        return;
    if (RefuseWithoutChannel())
        return;
    if (!ValidateCentralSite(QStringLiteral("Can Not Export"))) {
        ui->ComboIPCentral->setFocus();
        return;
    }
    CommonDialog& dialog = *ui->CommonDialog;
    dialog.CancelError = true;
    dialog.DialogTitle = QStringLiteral("Export File");
    dialog.FileName = CurrentChannel.Name;
    dialog.Filter = QStringLiteral("Lonworks UXP file (*.uxp)|*.uxp");
    dialog.Flags = 0x200004 | CommonDialog::OverwritePrompt;  // no read-only box, long names
    dialog.DefaultExt.clear();
    dialog.InitDir = ProjectDir;
    if (!dialog.ShowSave())
        return;  // Cancel writes nothing and says nothing
    if (!SaveChannelFile(dialog.FileName))
        return;  // the edits stay marked unsaved
    CurrentChannel.Changed = 0;
}

void fMainAlone::MenuSReload_Click()
{
    if (!BeginChannelChange() || RefuseWhileWorkRuns())
        return;
    if (IsPlugInMode()) {
        SelectChannel(false);
        return;
    }
    if (ui->ComboCChannel->currentIndex() < 0)
        return;
    LoadChannelFile(ChannelFilePath(ui->ComboCChannel->currentText()));
}

// ---- the channel combo ------------------------------------------------------------------------------

void fMainAlone::ComboCChannel_Click()
{
    if (InChannelClick)
        return;
    const FlagGuard inClick(InChannelClick);
    SelectChannel(true);
    // After a refused, cancelled or failed switch the combo shows the channel still loaded.
    if (!CurrentChannel.Name.isEmpty())
        SelectChannelEntry(CurrentChannel.Name);
}

void fMainAlone::SelectChannel(bool askToSave)
{
    if (SkipChannelSelect)
        return;
    const QString selected = ui->ComboCChannel->currentText();
    if (askToSave && selected == CurrentChannel.Name)
        return;
    if (!BeginChannelChange() || RefuseWhileWorkRuns()) {
        SelectChannelEntry(CurrentChannel.Name);
        return;
    }
    if (askToSave && HasUnsavedChannel()) {
        const MsgResult answer = MsgBox(SaveQuestion(), MsgButtons::YesNoCancel, QStringLiteral("Update"),
                                        MsgIcon::None, 1, this);
        if (answer == MsgResult::Cancel) {
            SelectChannelEntry(CurrentChannel.Name);
            return;
        }
        if (answer == MsgResult::Yes) {
            if (!ValidateCentralSite(CanNotSave)) {
                ui->ComboIPCentral->setFocus();
                return;
            }
            if (IsPlugInMode() ? !SaveLNSDatabase() : !SaveCurrentChannelFile())
                return;  // the unsaved channel stays in the window
        }
    }
    if (!IsPlugInMode()) {
        if (LoadChannelFile(ChannelFilePath(selected)))
            CurrentChannel.Changed = 0;
        return;
    }
    ::ClearGrid(*this);
    LoadLnsChannelNamed(selected);
}
