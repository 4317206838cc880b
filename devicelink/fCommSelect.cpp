#include "devicelink/fCommSelect.h"

#include "ui_fCommSelect.h"

#include "core/CRegistry.h"
#include "core/Globals.h"
#include "core/Registration.h"
#include "devicelink/SerialPortUse.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include <QShowEvent>

#include <cstdio>
#include <cstdlib>

namespace {

const QString SerialCommKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
const QString ComPortValue = QStringLiteral("ComPort");

void EndAtOnce()
{
    std::fflush(nullptr);
    std::_Exit(1);
}

fCommSelect::EndHook& endHook()
{
    static fCommSelect::EndHook hook = EndAtOnce;
    return hook;
}

// The port number is the digit at the fourth place of the port text: "COM1:" is 1, but
// "COM12:" is 1 as well; no digit there gives 0.
std::int16_t PortNumberOf(const QString& text)
{
    if (text.size() < 4 || !text.at(3).isDigit() || text.at(3).unicode() >= 128)
        return 0;
    return static_cast<std::int16_t>(text.at(3).unicode() - '0');
}

}  // namespace

fCommSelect::EndHook fCommSelect::SetEndHook(EndHook hook)
{
    EndHook previous = std::move(endHook());
    endHook() = hook ? std::move(hook) : EndHook(EndAtOnce);
    return previous;
}

fCommSelect::fCommSelect(QWidget* parent, WithoutPorts withoutPorts)
    : QDialog(parent), ui(std::make_unique<Ui::fCommSelect>())
{
    ui->setupUi(this);
    connect(ui->Command1, &QPushButton::clicked, this, &fCommSelect::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &fCommSelect::Command2_Click);
    Form_Load(withoutPorts);
}

fCommSelect::~fCommSelect() = default;

void fCommSelect::ShowChoice(QWidget& owner)
{
    // The port in use stays the port chosen until its user has ended.
    if (RefuseWhileSerialPortHeld(&owner))
        return;
    auto* choice = owner.findChild<fCommSelect*>(QString(), Qt::FindDirectChildrenOnly);
    if (!choice) {
        auto loaded = std::make_unique<fCommSelect>(&owner, WithoutPorts::Report);
        if (!loaded->hasPorts())
            return;  // said so; the next use looks again
        choice = loaded.release();  // the owner keeps it loaded
    }
    ExecModal(*choice);
}

void fCommSelect::Form_Load(WithoutPorts withoutPorts)
{
    // 1.-4. The ports, in the order of the registry.
    ui->ComboSelect->clear();
    CRegistry registry;
    QString name;
    QString port;
    std::int32_t status = registry.FindFirstMachineValueKey(SerialCommKey, name, port);
    if (status != 0) {
        MsgBox(QStringLiteral("No Serial ports detected"), MsgButtons::OK, QStringLiteral("Error"));
        if (withoutPorts == WithoutPorts::EndProgram)
            endHook()();
        return;
    }
    hasPorts_ = true;
    while (status == 0) {
        ui->ComboSelect->addItem(port + QLatin1Char(':'));
        status = registry.FindNextMachineValue(name, port);
    }
    registry.CloseMachineValueKey();

    // 5.-6. The stored choice; a choice that is not among the ports leaves the number alone.
    const QString storedText = CRegistry().MachineSetting(PlugInKey, ComPortValue);
    const int stored = storedText.isEmpty()
        ? -1
        : ui->ComboSelect->findText(storedText, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (stored < 0) {
        ui->ComboSelect->setCurrentIndex(0);
        return;
    }
    ui->ComboSelect->setCurrentIndex(stored);
    ComPortNumber = PortNumberOf(ui->ComboSelect->currentText());
}

void fCommSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void fCommSelect::Form_Activate()
{
    ui->ComboSelect->setFocus();
}

void fCommSelect::Command1_Click()
{
    ComPortNumber = PortNumberOf(ui->ComboSelect->currentText());
    CRegistry().SetMachineSetting(PlugInKey, ComPortValue, ui->ComboSelect->currentText());
    hide();
}

void fCommSelect::Command2_Click()
{
    hide();
}
