/*
 * Builds the status window from its form as a top-level window of its own.
 */
#include "editor/fStatus.h"

#include "ui_fStatus.h"

fStatus::fStatus(QWidget* owner) : QWidget(owner, Qt::Window), ui(std::make_unique<Ui::fStatus>())
{
    ui->setupUi(this);
}

fStatus::~fStatus() = default;
