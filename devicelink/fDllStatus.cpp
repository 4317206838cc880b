#include "devicelink/fDllStatus.h"

#include "devicelink/PyrolinkBinding.h"
#include "devicelink/SingleWindow.h"

#include "ui_fDllStatus.h"

#include <QCloseEvent>

namespace {

SingleWindow<fDllStatus>& theWindow()
{
    static SingleWindow<fDllStatus> w;
    return w;
}

}  // namespace

fDllStatus& fDllStatus::instance()
{
    return theWindow().get([] { return std::unique_ptr<fDllStatus>(new fDllStatus); });
}

bool fDllStatus::isLoaded()
{
    return theWindow().isLoaded();
}

void fDllStatus::unload()
{
    theWindow().unload();
}

fDllStatus::fDllStatus()
    : ui(std::make_unique<Ui::fDllStatus>())
{
    ui->setupUi(this);
    connect(ui->CancelDll, &QPushButton::clicked, this, &fDllStatus::CancelDll_Click);
}

fDllStatus::~fDllStatus() = default;

QLineEdit* fDllStatus::DllMes() const
{
    return ui->DllMes;
}

QProgressBar* fDllStatus::ProgressBar1() const
{
    return ui->ProgressBar1;
}

void fDllStatus::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

// Asks the library to stop. The window stays until the library has ended the load: it shows its
// "User Forced Termination" box first, and fFlash's poll then closes this window.
void fDllStatus::CancelDll_Click()
{
    cancelRequested_ = true;
    if (const PyrolinkExports* pyrolink = BindPyrolink(this))
        pyrolink->SetDllStatus(PyrolinkStatus::StopRequest);
}
