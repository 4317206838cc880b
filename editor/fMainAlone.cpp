#include "editor/fMainAlone.h"

#include "ui_fMainAlone.h"

#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "core/WindowWork.h"
#include "devicelink/ChannelReport.h"
#include "devicelink/DeviceCommands.h"
#include "devicelink/fAbout.h"
#include "devicelink/fCommSelect.h"
#include "devicelink/fDownload.h"
#include "devicelink/fFlash.h"
#include "devicelink/fLegend.h"
#include "devicelink/fServiceButton.h"
#include "devicelink/ProductArt.h"
#include "devicelink/SerialPortUse.h"
#include "devicelink/UnitDetails.h"
#include "editor/ChannelViewPainter.h"
#include "editor/MemberGridEditing.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMetaObject>

#include <optional>
#include <utility>

QPointer<fMainAlone> fMainAlone::instance_;

namespace {

// Ending the process: leave the event loop now when it runs, or as soon as it starts.
void LeaveEventLoop()
{
    QCoreApplication::exit(0);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

fMainAlone::ExitHook& exitHook()
{
    static fMainAlone::ExitHook hook = LeaveEventLoop;
    return hook;
}

bool ending = false;  // EndPlugIn is running

const QString DownloadRunningTitle = QStringLiteral("Download Running");
const QString WindowBusyTitle = QStringLiteral("Window Busy");
const QString WindowBusyText =
    QStringLiteral("The window is busy loading, saving or importing a channel, or working with a unit. Let it finish, then ");

// Why the window cannot close now: the work running in it, as the box says it; nothing when it
// can. A download or a flash load holds the serial port and writes into a unit; the window's
// other work has its functions on the stack, and the window must outlive them.
struct CloseRefusal {
    QString text;
    QString title;
};

std::optional<CloseRefusal> WorkHoldingTheWindow()
{
    if (fDownload::Running())
        return CloseRefusal{QStringLiteral("A download is running. Cancel the download first, then close the window."),
                            DownloadRunningTitle};
    if (fFlash::isLoaded() && fFlash::instance().loadRunning())
        return CloseRefusal{QStringLiteral("A flash load is running. Let it finish, or cancel it, then close the window."),
                            QStringLiteral("Flash Load Running")};
    if (WindowWork::Running())
        return CloseRefusal{WindowBusyText + QStringLiteral("close the window."), WindowBusyTitle};
    return std::nullopt;
}

// Closes an LNS object that reports itself open; a failing close is of no further interest
// while the program ends.
template <class T> void CloseIfOpen(T& object)
{
    try {
        if (!object.IsNothing() && object.IsOpen())
            object.Close();
    } catch (const lns::LnsError&) {
    }
    object = T{};
}

}  // namespace

// ---- the single instance -------------------------------------------------------------------

fMainAlone& fMainAlone::instance()
{
    if (!instance_) {
        instance_ = new fMainAlone;
        instance_->Form_Load();
    }
    return *instance_;
}

bool fMainAlone::isLoaded()
{
    return !instance_.isNull();
}

bool fMainAlone::unload()
{
    if (!instance_)
        return true;
    return instance_->close();
}

fMainAlone::ExitHook fMainAlone::SetExitHook(ExitHook hook)
{
    return std::exchange(exitHook(), hook ? std::move(hook) : ExitHook(LeaveEventLoop));
}

fMainAlone::fMainAlone() : ui(std::make_unique<Ui::fMainAlone>())
{
    ui->setupUi(this);
    // A sizable border and a minimize box, no maximize box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    NameMenuSeparators();
    ConnectMenus();
    setWindowIcon(ProgramIcon(32));
    ui->Picture1->setPixmap(ProductLogo());
    // The channel picture sits inside the frame drawn around its caption.
    ui->LgSync->setContentsMargins(14, 10, 0, 0);
    new MemberGridEditing(*this);  // the member grid's editing and member commands (owned by the window)
}

fMainAlone::~fMainAlone()
{
    // The focus moves while the controls are destroyed; the focus handlers must not see it.
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (CurrentView() == this)
        SetChannelView(nullptr);
    if (CurrentLnsCommandTarget() == this)
        SetLnsCommandTarget(nullptr);
}

// ---- controls --------------------------------------------------------------------------------

FlexGrid* fMainAlone::fg() const { return ui->fg; }
QComboBox* fMainAlone::ComboCChannel() const { return ui->ComboCChannel; }
QComboBox* fMainAlone::ComboIPMode() const { return ui->ComboIPMode; }
QComboBox* fMainAlone::ComboIPCentral() const { return ui->ComboIPCentral; }
QWidget* fMainAlone::IpSubBox() const { return ui->IpSubBox; }
QWidget* fMainAlone::IpMulticastBox() const { return ui->IpMulticastBox; }
QWidget* fMainAlone::IpHostBox() const { return ui->IpHostBox; }
QWidget* fMainAlone::IpSubCombo() const { return ui->IpSubCombo; }
QWidget* fMainAlone::IpGatewayBox() const { return ui->IpGatewayBox; }
QWidget* fMainAlone::HbCombo() const { return ui->HbCombo; }
QLabel* fMainAlone::LgSync() const { return ui->LgSync; }
QPushButton* fMainAlone::bSave() const { return ui->bSave; }
QPushButton* fMainAlone::bAddMember() const { return ui->bAddMember; }
CommonDialog* fMainAlone::commonDialog() const { return ui->CommonDialog; }
QMenu* fMainAlone::MenuPopup() const { return ui->MenuPopup; }

QAction* fMainAlone::menuAction(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

// The menus' dividers carry names of their own, in the order they appear.
void fMainAlone::NameMenuSeparators()
{
    const std::pair<QMenu*, QStringList> dividers[] = {
        {ui->MenuFile, {"MenuDivider3", "MenuDivider2", "MenuDivider1", "MenuDivider6"}},
        {ui->MenuPopup, {"MenuDivider4", "MenuDivider5"}},
    };
    for (const auto& [menu, names] : dividers) {
        int next = 0;
        for (QAction* action : menu->actions())
            if (action->isSeparator() && next < names.size())
                action->setObjectName(names[next++]);
    }
}

void fMainAlone::ConnectMenus()
{
    connect(ui->MenuExit, &QAction::triggered, this, &fMainAlone::MenuExit_Click);
    connect(ui->MenuDeregister, &QAction::triggered, this, &fMainAlone::MenuDeregister_Click);
    connect(ui->MenuPrint, &QAction::triggered, this, &fMainAlone::MenuPrint_Click);
    connect(ui->MenuSPrintFile, &QAction::triggered, this, &fMainAlone::MenuSPrintFile_Click);
    connect(ui->MenuFlash, &QAction::triggered, this, &fMainAlone::MenuFlash_Click);
    connect(ui->MenuComm, &QAction::triggered, this, &fMainAlone::MenuComm_Click);
    connect(ui->MenuAbout, &QAction::triggered, this, &fMainAlone::MenuAbout_Click);
    connect(ui->mLegend, &QAction::triggered, this, &fMainAlone::mLegend_Click);
    connect(ui->MenuImport, &QAction::triggered, this, &fMainAlone::MenuImport_Click);
    connect(ui->MenuSDetails, &QAction::triggered, this, &fMainAlone::MenuSDetails_Click);
    connect(ui->MenuSDownload, &QAction::triggered, this, &fMainAlone::MenuSDownload_Click);
    connect(ui->MenuSPing, &QAction::triggered, this, &fMainAlone::MenuSPing_Click);
    connect(ui->MenuSWink, &QAction::triggered, this, &fMainAlone::MenuSWink_Click);
    connect(ui->MenuSPulse, &QAction::triggered, this, &fMainAlone::MenuSPulse_Click);
    connect(ui->MenuSReboot, &QAction::triggered, this, &fMainAlone::MenuSReboot_Click);
}

// ---- loading ---------------------------------------------------------------------------------

void fMainAlone::Form_Load()
{
    // 1. The member grid: seven columns, a drop-down list for the targets column.
    ui->fg->setCols(7);
    ui->fg->setColComboList(4, QStringLiteral("All in Channel|Central Site"));

    // 2. Window state.
    InChannelClick = false;
    SavedCentralMember = NoCentralMember;
    FileLoading = false;

    // 3. The hidden host window of the LNS object server.
    CreateServiceButtonHost();

    // 4.
    for (std::size_t i = 0; i < BitValue.size(); ++i)
        BitValue[i] = static_cast<std::uint8_t>(1u << i);

    // 5. and 6. The IP mode and central-site combos.
    ui->ComboIPMode->addItem(QStringLiteral("Unicast/Replicated"));
    ui->ComboIPMode->addItem(QStringLiteral("Multicast"));
    ui->ComboIPMode->setCurrentIndex(0);
    ui->ComboIPCentral->clear();
    ui->ComboIPCentral->addItem(NoCentralMember);
    ui->ComboIPCentral->setCurrentIndex(0);
    ConnectChannelWideControls();
    ConnectChannelFiles();
    SetChannelView(this);
    SetLnsCommandTarget(this);

    // 7. The COM port choice, loaded unseen.
    LoadCommSelectUnseen();

    // 8. The help file (kept as a path only).
    HelpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/kestra_fin.hlp");

    // 9. The grid's header and the widths of the columns edited in place.
    SetMemberGridHeader(*this);
    FitGridRowsToHostBox();

    // 10.
    ProjectDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    CurrentChannel.Changed = 0;

    const QString manufacturing = ManufactureMode ? QStringLiteral("Manufacturing ") : QString();
    if (IsPlugInMode()) {
        // 11. Plug-in mode: the LNS application shows the window and names the channel.
        setWindowTitle(QStringLiteral("Kestra/Fin ") + manufacturing + QStringLiteral("Plugin Mode"));
        for (QObject* command : std::initializer_list<QObject*>{ui->bAddMember, ui->mChannel, ui->MenuSSaveAs,
                                                                 ui->MenuDeregister, ui->MenuRename,
                                                                 ui->SelectProjectDir, ui->MenuSDeleteMember})
            command->setProperty("enabled", false);
        return;
    }

    // 12. Stand-alone mode.
    setWindowTitle(QStringLiteral("Kestra/Fin ") + manufacturing + QStringLiteral("Stand Alone Mode"));
    show();
    for (QAction* command : {ui->MenuExport, ui->MenuSWink, ui->MenuSPulse, ui->MenuSReboot})
        command->setEnabled(false);
    OpenProjectAtStart();
    CurrentChannel.Changed = 0;
    ui->ComboCChannel->setFocus();
    if (ui->ComboCChannel->currentText().isEmpty()) {
        SelectProjectDir_Click();
        if (ui->ComboCChannel->currentText().isEmpty())
            mChannel_Click();
    }
    // The grid keeps the pictures the load painted; a later repaint shows the stored state.
    for (int n = 1; n <= std::min<int>(CurrentChannel.MemberCount, MaxMembers); ++n)
        CurrentChannel.Members[n].DownLoaded = static_cast<std::int16_t>(SyncStatusCode::Unknown);
}

// The hidden window that hosts the LNS object server; its service-pin messages now go to the
// unit's own Neuron ID wait.
void fMainAlone::CreateServiceButtonHost()
{
    fServiceButton::instance().ServicePinMode = 0;
}

// Loading the COM port choice unseen reads the stored port into ComPortNumber; on a machine
// without a serial port it says so and ends the program there.
void fMainAlone::LoadCommSelectUnseen()
{
    const fCommSelect unseen(this);
}

// ---- activation ------------------------------------------------------------------------------

void fMainAlone::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void fMainAlone::Form_Activate()
{
    if (RefusalMarker == QLatin1String("Refuse to start"))
        RefuseStart();
}

void fMainAlone::RefuseStart()
{
    if (InstanceCount != 0)
        hide();
    else
        EndPlugIn();
}

// ---- closing ---------------------------------------------------------------------------------

void fMainAlone::closeEvent(QCloseEvent* event)
{
    if (unloading_) {
        event->accept();
        return;
    }
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    event->accept();
    if (CurrentView() == this)
        SetChannelView(nullptr);
    if (CurrentLnsCommandTarget() == this)
        SetLnsCommandTarget(nullptr);
    if (instance_ == this)
        instance_ = nullptr;
    deleteLater();
}

void fMainAlone::Form_Unload(bool& cancel)
{
    cancel = false;
    // Running work ends first (File > Exit and the close box arrive inside its waits). The end of
    // the process (EndPlugIn) waits for the window's work by itself.
    if (const auto refusal = ending ? std::nullopt : WorkHoldingTheWindow()) {
        Beep();
        MsgBox(refusal->text, MsgButtons::OK, refusal->title, MsgIcon::None, 1, this);
        cancel = true;
        return;
    }
    CloseCellEditor();
    // An address left typed in a channel-wide box is part of what the save question is about.
    if (isVisible() && !ending && !CheckChannelWideEntries()) {
        cancel = true;
        return;
    }
    // 1. The save question, for a visible window with unsaved edits.
    if (HasUnsavedChannel() && isVisible()) {
        const MsgResult answer = MsgBox(QStringLiteral("Save changes to Channel: ") + CurrentChannel.Name,
                                        MsgButtons::YesNoCancel, QStringLiteral("Update"), MsgIcon::None, 1, this);
        if (answer == MsgResult::Cancel) {
            cancel = true;
            return;
        }
        if (answer == MsgResult::Yes) {
            if (!ValidateCentralSite(QStringLiteral("Can Not Save"))) {
                ui->ComboIPCentral->setFocus();
                cancel = true;
                return;
            }
            if (IsPlugInMode() ? !SaveLNSDatabase() : !SaveCurrentChannelFile()) {
                // The "Can Not Save" or "File Error" box has been shown: the edits must not be
                // thrown away.
                cancel = true;
                return;
            }
        }
    }
    unloading_ = true;
    // 2.
    ReleaseLnsReferences();
    // 3. Every other window of the program: hidden, then unloaded.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window == this || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip
            || qobject_cast<QMenu*>(window))
            continue;
        window->hide();
        window->close();
    }
    // 4. to 6.
    hide();
    DoEvents();
    EndPlugIn();
}

void fMainAlone::ReleaseLnsReferences()
{
    lns_ = LnsWorkingObjects{};
    ChannelLns = {};
    // The members' devices too: no handle into a network may outlive the program's objects.
    for (MemberRecord& m : CurrentChannel.Members)
        m.Device = lns::AppDevice{};
}

void fMainAlone::EndPlugIn()
{
    if (ending)
        return;  // the window's unload, reached from step 6 below
    if (WindowWork::Busy()) {
        // A release or a refusal arriving inside the window's work or while one of its boxes
        // waits: the window and LNS are closed once these are over, not under their functions,
        // and only if the end is still due then. The window's own close ends it whatever came.
        const bool closing = instance_ && instance_->unloading_;
        WindowWork::AfterWork([closing] {
            if (closing || ReleaseEndStillDue())
                EndPlugIn();
        });
        return;
    }
    ending = true;
    // The save question of a window with unsaved edits comes first: once LNS is closed below,
    // a save could no longer write the channel whole.
    if (instance_ && !instance_->unloading_)
        instance_->AskToSaveBeforeEnd();
    // 1. The LonMark object and device of a LonMark-object command.
    if (instance_) {
        instance_->lns_.ConfigObject = lns::LonMarkObject{};
        instance_->lns_.Device = lns::AppDevice{};
    }
    // 2. to 5. The system, the network and the object server, whatever state they are in; the
    // network the shown channel came from too, when another one was opened since.
    CloseIfOpen(ChannelLns.System);
    CloseIfOpen(ChannelLns.Network);
    CloseIfOpen(LnsSystem);
    CloseIfOpen(LnsNetwork);
    try {
        if (ObjectServer && ObjectServer->IsOpen())
            ObjectServer->Close();
    } catch (const lns::LnsError&) {
    }
    ServerOpen = false;
    SystemOpen = false;
    // 6. Unload the window (its own unload comes back here and is skipped above).
    if (instance_ && !instance_->unloading_)
        unload();
    ending = false;
    // 7. End the process.
    exitHook()();
}

// Meanwhile an LNS application may have created a new object, or the window may have been shown
// again: the end is due as the release decides it, now. A window on its way out (its close runs)
// ends the plug-in by itself.
bool fMainAlone::ReleaseEndStillDue()
{
    if (!instance_ || instance_->unloading_ || InstanceCount != 0)
        return false;
    return !instance_->isVisible() || EndOnRelease;
}

void fMainAlone::AskToSaveBeforeEnd()
{
    if (!HasUnsavedChannel() || !isVisible())
        return;
    // Yes or No only: the process ends whatever the answer, so there is nothing to cancel.
    const MsgResult answer = MsgBox(QStringLiteral("Save changes to Channel: ") + CurrentChannel.Name,
                                    MsgButtons::YesNo, QStringLiteral("Update"), MsgIcon::None, 1, this);
    const auto notSaved = [this] {
        Beep();
        MsgBox(QStringLiteral("The changes to Channel: ") + CurrentChannel.Name + QStringLiteral(" were not saved. The program ends."),
               MsgButtons::OK, QStringLiteral("Can Not Save"), MsgIcon::None, 1, this);
    };
    if (answer == MsgResult::Yes) {
        if (!ValidateCentralSite(QStringLiteral("Can Not Save"))) {
            notSaved();
        } else if (IsPlugInMode()) {
            // A failed save's own box names what was not stored and says the changes are lost.
            endingSave_ = true;
            SaveLNSDatabase();
            endingSave_ = false;
        } else if (!SaveCurrentChannelFile()) {
            notSaved();
        }
    }
    CurrentChannel.Changed = 0;
}

// ---- changes of the channel ---------------------------------------------------------------------

bool fMainAlone::BeginChannelChange()
{
    if (RefuseWhileDownloading())
        return false;
    CloseCellEditor();
    return true;
}

bool fMainAlone::RefuseWhileDownloading()
{
    if (!fDownload::Running())
        return false;
    ShowSerialPortHeld(SerialPortUser::Download, this);  // the same box over either road
    return true;
}

bool fMainAlone::RefuseWhileWorkRuns()
{
    if (!WindowWork::Running())
        return false;
    Beep();
    MsgBox(WindowBusyText + QStringLiteral("try again."), MsgButtons::OK, WindowBusyTitle, MsgIcon::None, 1, this);
    return true;
}

void fMainAlone::CloseCellEditor()
{
    if (auto* editing = findChild<MemberGridEditing*>())
        editing->CloseEditor();
    // A command that follows typing in the central-site box takes what was typed.
    EndCentralEntry();
}

// ---- menu commands ---------------------------------------------------------------------------

void fMainAlone::MenuExit_Click()
{
    unload();
}

void fMainAlone::MenuDeregister_Click()
{
    DeregisterPlugIn(true);  // reports its result in its own box
    unload();
}

void fMainAlone::MenuPrint_Click()
{
    CloseCellEditor();
    if (!CheckChannelWideEntries())
        return;
    PrintChannelReportToPrinter(this);
}

void fMainAlone::MenuSPrintFile_Click()
{
    CloseCellEditor();
    if (!CheckChannelWideEntries())
        return;
    PrintChannelReportToFile(this);
}

// The flash loader and the port choice wait for a running download, which holds the port.
void fMainAlone::MenuFlash_Click()
{
    if (!BeginChannelChange())
        return;
    if (fFlash::instance().Form_Setup() != 0)
        fFlash::instance().show();
}

void fMainAlone::MenuComm_Click()
{
    if (BeginChannelChange())
        fCommSelect::ShowChoice(*this);
}

void fMainAlone::MenuAbout_Click()
{
    fAbout about(this);
    ExecModal(about);
}

void fMainAlone::mLegend_Click()
{
    fLegend::instance().show();
    fLegend::instance().raise();
}

// Commands of the member popup. View Details and Ping use the serial port a running download
// holds: they wait for it as the commands that change the channel do.
void fMainAlone::MenuSDetails_Click()
{
    if (BeginChannelChange())
        RunViewDetails();
}
void fMainAlone::MenuSDownload_Click()
{
    CloseCellEditor();
    if (!CheckChannelWideEntries())
        return;
    // In manufacturing mode the download runs at once; View Details then shows what the unit holds.
    if (RunDownloadCommand(ui->fg->Row()) && ManufactureMode)
        MenuSDetails_Click();
}
void fMainAlone::MenuSPing_Click()
{
    if (BeginChannelChange())
        RunPingCommand(this, ui->fg->Row());
}
void fMainAlone::MenuSWink_Click()
{
    RunWink(ui->fg->Row());
}
void fMainAlone::MenuSPulse_Click()
{
    RunPulseRouter(ui->fg->Row());
}
void fMainAlone::MenuSReboot_Click()
{
    RunSoftReboot(ui->fg->Row());
}

// ---- the channel core's view -------------------------------------------------------------------

void fMainAlone::HideMemberGrid() { ui->fg->hide(); }
void fMainAlone::ShowMemberGrid() { ui->fg->show(); }
void fMainAlone::ClearGrid() { ::ClearGrid(*this); }
void fMainAlone::FitGridRowsToHostBox() { ui->fg->setRowHeight(-1, ui->IpHostBox->height()); }
void fMainAlone::ScrollGridToTop() { ui->fg->setTopRow(1); }
void fMainAlone::FocusChannelCombo() { ui->ComboCChannel->setFocus(); }

// The loaders fill the central-site list; filling it is no selection of the user's.
void fMainAlone::ClearCentralCombo()
{
    const QSignalBlocker quiet(ui->ComboIPCentral);
    ui->ComboIPCentral->clear();
}

void fMainAlone::AddCentralComboItem(const QString& text)
{
    const QSignalBlocker quiet(ui->ComboIPCentral);
    ui->ComboIPCentral->addItem(text);
}

void fMainAlone::SelectFirstCentralComboItem()
{
    const QSignalBlocker quiet(ui->ComboIPCentral);
    ui->ComboIPCentral->setCurrentIndex(0);
}

void fMainAlone::SetCentralComboEnabled(bool enabled)
{
    ui->ComboIPCentral->setEnabled(enabled);
    PaintCentralCombo(enabled);
}

int fMainAlone::IpModeComboIndex() const { return ui->ComboIPMode->currentIndex(); }

void fMainAlone::RefreshChannelView(bool keepChanged) { ::RefreshChannelView(*this, keepChanged); }

int fMainAlone::MemberGridRow() const { return ui->fg->Row(); }
QString fMainAlone::ChannelComboText() const { return ui->ComboCChannel->currentText(); }
lns::Channel fMainAlone::OpenLnsChannel() const { return lns_.Channel; }
QWidget* fMainAlone::OwnerWindow() { return this; }
