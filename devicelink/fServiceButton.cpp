#include "devicelink/fServiceButton.h"

#include "ui_fServiceButton.h"

#include "core/LnsGlobals.h"
#include "devicelink/RouterMap.h"
#include "devicelink/SingleWindow.h"
#include "devicelink/fDownload.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include <QCloseEvent>

namespace {

SingleWindow<fServiceButton>& holder()
{
    static SingleWindow<fServiceButton> window;
    return window;
}

// The program ID of the Hov Ux unit, and the start of a Hov Ux router's program ID.
const QString UnitProgramId = QStringLiteral("9FF00A0342070B15");
const QString RouterProgramIdStart = QStringLiteral("8000010101");

QString DatabaseFolder()
{
    const QString folder = qEnvironmentVariable("KESTRA_FIN_LNS_DATABASE");
    return folder.isEmpty() ? lns::ObjectServer::DefaultDatabaseFolder() : folder;
}

}  // namespace

fServiceButton& fServiceButton::instance()
{
    return holder().get([] { return std::unique_ptr<fServiceButton>(new fServiceButton); });
}

bool fServiceButton::isLoaded()
{
    return holder().isLoaded();
}

fServiceButton::fServiceButton()
    : ui(std::make_unique<Ui::fServiceButton>()), lcaOs_(std::make_unique<lns::ObjectServer>(DatabaseFolder()))
{
    ui->setupUi(this);
    connect(ui->CmdCancel, &QPushButton::clicked, this, &fServiceButton::CmdCancel_Click);
    connect(lcaOs_.get(), &lns::ObjectServer::ServicePin, this, &fServiceButton::LcaOs_ServicePin);
}

fServiceButton::~fServiceButton()
{
    // The program-wide reference must not outlive the control.
    if (ObjectServer == lcaOs_.get())
        ObjectServer = nullptr;
}

void fServiceButton::LcaOs_ServicePin(const QString& neuronId, const QString& programId)
{
    switch (ServicePinMode) {
    case 0:
        if (programId == UnitProgramId)
            SetNeuronId(neuronId);
        else
            Beep();
        break;
    case 1:
        if (programId.left(10) == RouterProgramIdStart) {
            if (fDownload* download = fDownload::loaded())
                download->RxNeuronId(neuronId);
        }
        break;
    case 2:
        if (programId.left(10) == RouterProgramIdStart)
            RouterIdReceived(neuronId);
        break;
    default:
        break;
    }
}

void fServiceButton::SetNeuronId(const QString& NeuronId)
{
    waitState_ = 1;
    neuronId_ = NeuronId;
}

bool fServiceButton::GetNeuronId(QString& NeuronId)
{
    waitState_ = 0;
    while (waitState_ == 0)
        WaitForEvents(100);
    const bool received = waitState_ == 1;
    if (received)
        NeuronId = neuronId_;
    // The window holds the program-wide object server: it is put away, not destroyed.
    hide();
    return received;
}

void fServiceButton::CmdCancel_Click()
{
    waitState_ = 2;
}

// Closing the window (also the main window's unload closing every window) only hides it: its
// object server serves the program until the end.
void fServiceButton::closeEvent(QCloseEvent* event)
{
    event->accept();
    hide();
}
