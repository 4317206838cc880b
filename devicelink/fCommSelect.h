#pragma once
// The COM port choice, "Com Select": lists the machine's serial ports (the values of
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), keeps the chosen one as "ComPort" of the plug-in key and
// in ComPortNumber. Loading the window (constructing it) reads the ports and the stored choice;
// a machine without a serial port ends the program there, after "No Serial ports detected".
// Select and Cancel hide the window; it keeps its list and selection until it is destroyed.

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class fCommSelect;
}

class fCommSelect : public QDialog {
    Q_OBJECT
public:
    explicit fCommSelect(QWidget* parent = nullptr);
    ~fCommSelect() override;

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
    void Form_Load();
    void Form_Activate();

    std::unique_ptr<Ui::fCommSelect> ui;
};
