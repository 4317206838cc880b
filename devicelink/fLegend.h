#pragma once
// The status legend: the grid's synchronization pictures and the colours of the member-name
// cells. Shown without blocking the other windows; one instance.

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class fLegend;
}

class fLegend : public QDialog {
    Q_OBJECT
public:
    static fLegend& instance();
    static bool isLoaded();
    static void unload();
    ~fLegend() override;

public slots:
    void bExit_Click();

private:
    fLegend();
    void Form_Load();

    std::unique_ptr<Ui::fLegend> ui;
    static QPointer<fLegend> instance_;
};
