#pragma once
// The flash-loader window: the user picks a load script and a COM port and starts a firmware load
// in the library Pyrolink, which runs the load on its own worker thread. While it runs, the status
// window fDllStatus shows the library's texts and progress; the library itself tells the outcome
// in a box owned by this window.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class fFlash;
}
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;
struct PyrolinkExports;

class fFlash : public QWidget {
    Q_OBJECT

public:
    static fFlash& instance();  // created on first use; stays loaded
    static bool isLoaded();
    // Destroys the window; during a load it is hidden and destroyed when the load has ended.
    static void unload();

    ~fFlash() override;

    // Prepares the window: the load-script choice, then the port list. 0 when the user cancelled
    // the file choice (nothing else changes then), 1 otherwise.
    std::uint8_t Form_Setup();

    QString loadPath() const { return loadPath_; }
    bool loadRunning() const { return loadRunning_; }

    QLineEdit* FlashName() const;
    QPushButton* FlashButton() const;
    QComboBox* ComPortCombo() const;
    QFileDialog* FlashFileDialog() const { return flashFileDialog_; }

private:
    fFlash();
    void fillComPortCombo();
    void FlashButton_Click();
    void runLoad(const PyrolinkExports& pyrolink);

    std::unique_ptr<Ui::fFlash> ui;
    QFileDialog* flashFileDialog_ = nullptr;  // child of this window
    QString loadPath_;
    bool loadRunning_ = false;
    bool unloadWhenDone_ = false;
};
