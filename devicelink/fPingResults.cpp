/*
 * Wraps the generated ping-results form in a dialog that its owner fills through the label
 * accessors; bExit accepts the dialog.
 */
#include "devicelink/fPingResults.h"

#include "ui_fPingResults.h"

fPingResults::fPingResults(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::fPingResults>())
{
    ui->setupUi(this);
    connect(ui->bExit, &QPushButton::clicked, this, &QDialog::accept);
}

fPingResults::~fPingResults() = default;

// The accessors hand out the form's own widgets, which live only as long as the dialog, so callers
// must not keep them past it.
QGroupBox* fPingResults::Frame1() const { return ui->Frame1; }
QLabel* fPingResults::Label1() const { return ui->Label1; }
QLabel* fPingResults::Label2() const { return ui->Label2; }
QLabel* fPingResults::Label3() const { return ui->Label3; }
QLabel* fPingResults::Label4() const { return ui->Label4; }
QLabel* fPingResults::Label5() const { return ui->Label5; }
QLabel* fPingResults::Label6() const { return ui->Label6; }
QPushButton* fPingResults::bExit() const { return ui->bExit; }
