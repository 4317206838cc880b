#include "app/fRegisterPlugIn.h"

#include "ui_fRegisterPlugIn.h"

#include "core/DeviceResources.h"
#include "core/Registration.h"
#include "editor/fMainAlone.h"
#include "platform/ui/Environment.h"

#include <QCloseEvent>

QPointer<fRegisterPlugIn> fRegisterPlugIn::instance_;

fRegisterPlugIn& fRegisterPlugIn::instance()
{
    if (!instance_) {
        instance_ = new fRegisterPlugIn;  // owns itself: deleted when closed
        instance_->Form_Load();
    }
    return *instance_;
}

bool fRegisterPlugIn::isLoaded()
{
    return !instance_.isNull();
}

fRegisterPlugIn::fRegisterPlugIn() : ui(std::make_unique<Ui::fRegisterPlugIn>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->bRegister, &QPushButton::clicked, this, &fRegisterPlugIn::bRegister_Click);
    connect(ui->bExit, &QPushButton::clicked, this, &fRegisterPlugIn::bExit_Click);
}

fRegisterPlugIn::~fRegisterPlugIn() = default;

void fRegisterPlugIn::Form_Load()
{
    setWindowTitle(QStringLiteral("Kestra_Fin"));
}

void fRegisterPlugIn::bRegister_Click()
{
    SetMousePointer(MousePointer::Hourglass);
    // Each installation step that fails has said so in its own box by the time this returns; the
    // registration is written in any case, as /regplugin writes it.
    InstallDeviceResources();
    RegisterPlugIn(true);
    SetMousePointer(MousePointer::Default);
    close();
}

void fRegisterPlugIn::bExit_Click()
{
    close();
}

void fRegisterPlugIn::closeEvent(QCloseEvent* event)
{
    event->accept();
    Form_Unload();
}

void fRegisterPlugIn::Form_Unload()
{
    fMainAlone::EndPlugIn();
}
