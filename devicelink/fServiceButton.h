#pragma once
// The hidden host of the LNS object server LcaOs, which is the program-wide object server of
// plug-in mode, and the routing of the service-pin messages it reports: by ServicePinMode to the
// Neuron ID wait here (0), the download window (1) or the router map (2). Never shown by the
// program; it lives as long as the program once it is created.

#include "platform/lns/Lns.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class fServiceButton;
}
class QCloseEvent;

class fServiceButton : public QWidget {
    Q_OBJECT
public:
    // The one window, created and loaded (hidden) on first use.
    static fServiceButton& instance();
    static bool isLoaded();

    ~fServiceButton() override;

    // The object server: its networks live in KESTRA_FIN_LNS_DATABASE when that is set, else in
    // the database folder of the LonWorks installation.
    lns::ObjectServer& LcaOs() { return *lcaOs_; }

    // 0: the unit's own service pin (SetNeuronId), 1: to the download window, 2: to the router map.
    std::int16_t ServicePinMode = 0;

    void SetNeuronId(const QString& NeuronId);
    // Waits, letting events run, until a Neuron ID arrives (true, `NeuronId` filled) or Cancel
    // is clicked (false); then the window is put away.
    bool GetNeuronId(QString& NeuronId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    fServiceButton();
    void LcaOs_ServicePin(const QString& neuronId, const QString& programId);
    void CmdCancel_Click();

    std::unique_ptr<Ui::fServiceButton> ui;
    std::unique_ptr<lns::ObjectServer> lcaOs_;
    std::int16_t waitState_ = 0;  // 0 waiting, 1 a Neuron ID arrived, 2 cancelled
    QString neuronId_;
};
