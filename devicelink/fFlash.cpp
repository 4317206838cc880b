#include "devicelink/fFlash.h"

#include "core/CRegistry.h"
#include "core/WindowWork.h"
#include "devicelink/PyrolinkBinding.h"
#include "devicelink/SerialPortUse.h"
#include "devicelink/SingleWindow.h"
#include "devicelink/fDllStatus.h"
#include "platform/ui/Environment.h"

#include "ui_fFlash.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const QString SerialCommKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
const QString PlugInKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin");

// The longest wait between two polls of the library while a load runs; window events, the
// Cancel click among them, end a wait at once.
constexpr int PollIntervalMs = 20;

SingleWindow<fFlash>& theWindow()
{
    static SingleWindow<fFlash> w;
    return w;
}

// The library's status text arrives as a counted text: its length in bytes stands in the four
// bytes in front of the characters. The caller's text starts as 128 blanks.
class StatusTextBuffer {
public:
    StatusTextBuffer()
    {
        bytes_.fill(' ');
        const std::uint32_t length = PyrolinkStatusTextLength;
        std::memcpy(bytes_.data(), &length, sizeof length);
        bytes_.back() = '\0';
    }

    char* text() { return bytes_.data() + sizeof(std::uint32_t); }

    QString toString() const
    {
        std::uint32_t length = 0;
        std::memcpy(&length, bytes_.data(), sizeof length);
        const auto n = static_cast<qsizetype>(std::min<std::uint32_t>(length, PyrolinkStatusTextLength));
        const char* chars = bytes_.data() + sizeof(std::uint32_t);
        return QString::fromLocal8Bit(chars, qstrnlen(chars, n));
    }

private:
    // length, 128 characters, and room for the terminating zero the library writes after them
    std::array<char, sizeof(std::uint32_t) + PyrolinkStatusTextLength + 1> bytes_{};
};

}  // namespace

fFlash& fFlash::instance()
{
    return theWindow().get([] { return std::unique_ptr<fFlash>(new fFlash); });
}

bool fFlash::isLoaded()
{
    return theWindow().isLoaded();
}

void fFlash::unload()
{
    if (!theWindow().isLoaded())
        return;
    fFlash& w = instance();
    if (w.loadRunning_) {
        // The load's poll runs inside this window's button handler; it ends the window afterwards.
        w.unloadWhenDone_ = true;
        w.hide();
        return;
    }
    theWindow().unload();
}

fFlash::fFlash()
    : ui(std::make_unique<Ui::fFlash>())
{
    ui->setupUi(this);
    flashFileDialog_ = new QFileDialog(this, QStringLiteral("File to Flash Load"));
    flashFileDialog_->setObjectName(QStringLiteral("FlashFileDialog"));
    flashFileDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    flashFileDialog_->setFileMode(QFileDialog::ExistingFile);
    // Load scripts are named *.ldr in any case; the dialog's name filters ignore case.
    flashFileDialog_->setNameFilter(QStringLiteral("Flash Files (*.LDR)"));
    connect(ui->FlashButton, &QPushButton::clicked, this, &fFlash::FlashButton_Click);
}

fFlash::~fFlash() = default;

QLineEdit* fFlash::FlashName() const
{
    return ui->FlashName;
}

QPushButton* fFlash::FlashButton() const
{
    return ui->FlashButton;
}

QComboBox* fFlash::ComPortCombo() const
{
    return ui->ComPortCombo;
}

std::uint8_t fFlash::Form_Setup()
{
    if (flashFileDialog_->exec() != QDialog::Accepted)
        return 0;
    const QStringList chosen = flashFileDialog_->selectedFiles();
    if (chosen.isEmpty())
        return 0;
    loadPath_ = QFileInfo(chosen.front()).absoluteFilePath();
    ui->FlashName->setText(loadPath_);
    fillComPortCombo();
    return 1;
}

// One entry per serial port the machine has, in the registry's order, each its name and ":";
// the stored port choice is selected, or the first port when it is not among them.
void fFlash::fillComPortCombo()
{
    QComboBox* combo = ui->ComPortCombo;
    combo->clear();
    CRegistry registry;
    QString name;
    QString data;
    for (auto status = registry.FindFirstMachineValueKey(SerialCommKey, name, data); status == 0;
         status = registry.FindNextMachineValue(name, data))
        combo->addItem(data + QLatin1Char(':'));
    registry.CloseMachineValueKey();

    const int stored = combo->findText(registry.MachineSetting(PlugInKey, QStringLiteral("ComPort")));
    combo->setCurrentIndex(stored >= 0 ? stored : (combo->count() > 0 ? 0 : -1));
}

void fFlash::FlashButton_Click()
{
    // A download or a read of a unit may hold the serial port: the load waits for it.
    const SerialPortUse port(SerialPortUser::FlashLoad, this);
    if (!port.Held())
        return;
    ui->FlashButton->setEnabled(false);
    const PyrolinkExports* pyrolink = BindPyrolink(this);
    if (pyrolink) {
        const WindowWork work;  // the load's polls let events run; the window must outlive them
        loadRunning_ = true;
        runLoad(*pyrolink);
        loadRunning_ = false;
    }
    if (unloadWhenDone_) {
        theWindow().unload();  // destroys this window: nothing of it may be touched afterwards
        return;
    }
    ui->FlashButton->setEnabled(true);
}

// Opens the port, starts the load and polls the library until it reports the end (after its
// closing box), showing each new status text and every change of progress; then closes the port.
void fFlash::runLoad(const PyrolinkExports& pyrolink)
{
    StatusTextBuffer text;
    std::uint8_t progress = 0;
    std::uint8_t lastProgress = 255;

    SetPyrolinkBoxOwner(this);
    fDllStatus& statusWindow = fDllStatus::instance();
    statusWindow.show();
    statusWindow.ProgressBar1()->setValue(0);

    const QByteArray port = ui->ComPortCombo->currentText().toLocal8Bit();
    if (pyrolink.InitCom(port.constData()) == 0) {
        const QByteArray path = QFile::encodeName(loadPath_);
        pyrolink.FlashLoad(static_cast<std::uint32_t>(winId()), path.constData());
        std::uint8_t status = PyrolinkStatus::Running;
        while (status != PyrolinkStatus::Finished) {
            WaitForEvents(PollIntervalMs);
            status = pyrolink.GetDllStatus(text.text(), &progress);
            if (status == PyrolinkStatus::NewText) {
                statusWindow.DllMes()->setText(text.toString());
                statusWindow.DllMes()->repaint();
                pyrolink.SetDllStatus(PyrolinkStatus::Running);
            }
            // The worker clears the status byte as it starts: a Cancel clicked before that would
            // be lost, so the stop request stands until the library has taken it.
            if (statusWindow.CancelRequested() && (status & 0x80) == 0)
                pyrolink.SetDllStatus(PyrolinkStatus::StopRequest);
            if (progress != lastProgress) {
                statusWindow.ProgressBar1()->setValue(std::min<int>(progress, 100));
                lastProgress = progress;
            }
        }
    }

    fDllStatus::unload();
    pyrolink.CloseCom();
}
