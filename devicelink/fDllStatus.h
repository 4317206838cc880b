#pragma once
// The status window of a flash load: the library's last status text, the progress of its running
// command, and Cancel. It exists only while a load runs; fFlash loads and unloads it.

#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class fDllStatus;
}
class QCloseEvent;
class QLineEdit;
class QProgressBar;

class fDllStatus : public QWidget {
    Q_OBJECT

public:
    static fDllStatus& instance();  // created on first use
    static bool isLoaded();
    static void unload();

    ~fDllStatus() override;

    // Whether Cancel was clicked; the poll repeats the stop request until the load has ended.
    bool CancelRequested() const { return cancelRequested_; }

    QLineEdit* DllMes() const;
    QProgressBar* ProgressBar1() const;

protected:
    // The window lives as long as the load: closing it from its title bar does nothing, Cancel
    // is the way to end the load.
    void closeEvent(QCloseEvent* event) override;

private:
    fDllStatus();
    void CancelDll_Click();

    std::unique_ptr<Ui::fDllStatus> ui;
    bool cancelRequested_ = false;
};
