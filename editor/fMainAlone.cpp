#include "editor/fMainAlone.h"

#include "ui_fMainAlone.h"

#include "core/Globals.h"
#include "devicelink/ChannelReport.h"
#include "devicelink/fDownload.h"
#include "devicelink/fFlash.h"
#include "platform/ui/CommonDialog.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QMetaObject>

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
}

fMainAlone::~fMainAlone() = default;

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
    SavedCentralIndex = 0;

    // 3. The hidden host window of the LNS object server.
    CreateServiceButtonHost();

    // 5. IP mode and central-site combos.
    ui->ComboIPMode->addItem(QStringLiteral("Unicast/Replicated"));
    ui->ComboIPMode->addItem(QStringLiteral("Multicast"));
    ui->ComboIPMode->setCurrentIndex(0);
    ui->ComboIPCentral->clear();
    ui->ComboIPCentral->addItem(QStringLiteral("<none>"));
    ui->ComboIPCentral->setCurrentIndex(0);

    // 7. The COM port choice, loaded unseen.
    LoadCommSelectUnseen();

    // 8. The help file (kept as a path only).
    HelpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/kestra_fin.hlp");
}

// The hidden window that hosts the LNS object server's events; it comes with the router map.
void fMainAlone::CreateServiceButtonHost() {}

// Loading the COM port choice reads the stored port and ends the program on a machine
// without a serial port; it comes with the serial link.
void fMainAlone::LoadCommSelectUnseen() {}

// ---- activation and closing ---------------------------------------------------------------------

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
    EndPlugIn();
}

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
    if (instance_ == this)
        instance_ = nullptr;
    deleteLater();
}

void fMainAlone::Form_Unload(bool& cancel)
{
    cancel = false;
    unloading_ = true;
    ReleaseLnsReferences();
    // 3. Every other window of the program: hidden, then closed.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window == this || !window->isWindow() || qobject_cast<QMenu*>(window))
            continue;
        window->hide();
        window->close();
    }
    hide();
    DoEvents();
    EndPlugIn();
}

void fMainAlone::ReleaseLnsReferences() {}

void fMainAlone::EndPlugIn()
{
    if (ending)
        return;
    ending = true;
    // 6. Unload the window (its own unload comes back here and is skipped above).
    if (instance_ && !instance_->unloading_)
        unload();
    ending = false;
    // 7. End the process.
    exitHook()();
}

// ---- menu commands ---------------------------------------------------------------------------

void fMainAlone::MenuExit_Click()
{
    unload();
}

void fMainAlone::MenuDeregister_Click() {}
void fMainAlone::MenuPrint_Click()
{
    PrintChannelReportToPrinter(this);
}

void fMainAlone::MenuSPrintFile_Click()
{
    PrintChannelReportToFile(this);
}

void fMainAlone::MenuFlash_Click()
{
    if (fFlash::instance().Form_Setup() != 0)
        fFlash::instance().show();
}
void fMainAlone::MenuComm_Click() {}
void fMainAlone::MenuAbout_Click() {}
void fMainAlone::mLegend_Click() {}
void fMainAlone::MenuSDetails_Click() {}
void fMainAlone::MenuSDownload_Click()
{
    // In manufacturing mode the download runs at once; View Details then shows what the unit holds.
    if (RunDownloadCommand(ui->fg->Row()) && ManufactureMode)
        MenuSDetails_Click();
}
void fMainAlone::MenuSPing_Click() {}
void fMainAlone::MenuSWink_Click() {}
void fMainAlone::MenuSPulse_Click() {}
void fMainAlone::MenuSReboot_Click() {}
