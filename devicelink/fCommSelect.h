#pragma once
// The COM port choice, "Com Select": lists the machine's serial ports (the values of
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), keeps the chosen one as "ComPort" of the plug-in key and
// in ComPortNumber. Loading the window (constructing it) reads the ports and the stored choice;
// a machine without a serial port ends the program there, after "No Serial ports detected".
// Select and Cancel hide the window; it keeps its list and selection until it is destroyed.
//
// The Com Port menu goes through ShowChoice: the window it shows stays loaded (hidden) with its
// owner, so the next use shows the same list and selection. Loaded from there, a machine without
// a serial port gets the same message but keeps the program and its unsaved edits.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class fCommSelect;
}

class fCommSelect : public QDialog {
    Q_OBJECT
public:
    // What loading the window does on a machine without a serial port.
    enum class WithoutPorts : std::uint8_t { EndProgram, Report };

    explicit fCommSelect(QWidget* parent = nullptr, WithoutPorts withoutPorts = WithoutPorts::EndProgram);
    ~fCommSelect() override;

    // The Com Port menu: shows the owner's choice window modally, loading it first when it is
    // not loaded. Nothing is shown when the load found no serial port.
    static void ShowChoice(QWidget& owner);

    // False when the load found no serial port.
    bool hasPorts() const { return hasPorts_; }

    // How the program ends when there is no serial port (default: at once, exit status 1,
    // without closing windows). Tests replace it; returns the previous hook.
    using EndHook = std::function<void()>;
    static EndHook SetEndHook(EndHook hook);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void Command1_Click();
    void Command2_Click();

private:
    void Form_Load(WithoutPorts withoutPorts);
    void Form_Activate();

    std::unique_ptr<Ui::fCommSelect> ui;
    bool hasPorts_ = false;
};
