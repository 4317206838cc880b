#pragma once
// The register window: shown at a user start when this version of the plug-in is not registered.
// "Register Plug-in" installs the device resources and registers; closing the window in any way
// ends the program through the main window's EndPlugIn.

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class fRegisterPlugIn;
}

class fRegisterPlugIn : public QWidget {
    Q_OBJECT
public:
    // The one window: created and loaded on first use; deleted when it is closed.
    static fRegisterPlugIn& instance();
    static bool isLoaded();

    ~fRegisterPlugIn() override;

private slots:
    void bRegister_Click();
    void bExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    fRegisterPlugIn();
    void Form_Load();
    void Form_Unload();

    std::unique_ptr<Ui::fRegisterPlugIn> ui;
    static QPointer<fRegisterPlugIn> instance_;
};
