/*
 * Keeps at most one progress window through a file-scope guarded pointer: instance creates it on
 * first use, unload hides it and schedules its deletion, and the Cancel button sets the flag the
 * download polls.
 */
#include "devicelink/fDownloadStat.h"

#include "ui_fDownloadStat.h"

#include <QPointer>

namespace {
// QPointer turns null by itself once the window is destroyed, so a window deleted elsewhere counts
// as unloaded.
QPointer<fDownloadStat> loadedStat;
}

fDownloadStat& fDownloadStat::instance()
{
    if (!loadedStat)
        loadedStat = new fDownloadStat;
    return *loadedStat;
}

bool fDownloadStat::isLoaded() { return !loadedStat.isNull(); }

void fDownloadStat::unload()
{
    // Deferred: the unload can come from inside a handler of the window's own controls.
    if (loadedStat) {
        loadedStat->hide();
        loadedStat->deleteLater();
        // Cleared at once, so the next instance() builds a fresh window with Cancel false before
        // the old one is deleted.
        loadedStat = nullptr;
    }
}

fDownloadStat::fDownloadStat() : ui(std::make_unique<Ui::fDownloadStat>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(ui->Command1, &QPushButton::clicked, this, &fDownloadStat::Command1_Click);
}

fDownloadStat::~fDownloadStat() = default;

QLabel* fDownloadStat::FileName() const { return ui->FileName; }
QPushButton* fDownloadStat::Command1() const { return ui->Command1; }

void fDownloadStat::Command1_Click()
{
    Cancel = true;
    ui->Command1->setEnabled(false);
}
