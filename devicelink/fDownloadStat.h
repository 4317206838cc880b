#pragma once
// The progress window of a download: which member is being updated, and Cancel. The download
// reads Cancel at fixed points; nothing else stops it.

#include <QWidget>

#include <memory>

namespace Ui {
class fDownloadStat;
}
class QLabel;
class QPushButton;

class fDownloadStat : public QWidget {
    Q_OBJECT
public:
    // The one window, loaded by its first use during a download (Cancel is then false).
    static fDownloadStat& instance();
    static bool isLoaded();
    static void unload();

    ~fDownloadStat() override;

    bool Cancel = false;

    QLabel* FileName() const;
    QPushButton* Command1() const;

private:
    fDownloadStat();
    void Command1_Click();

    std::unique_ptr<Ui::fDownloadStat> ui;
};
