#pragma once
// The wait screen's window: "Please Wait !" over a progress bar, without a control box.

#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;

namespace Ui {
class fWait;
}

class fWait : public QWidget {
    Q_OBJECT
public:
    explicit fWait(QWidget* parent = nullptr);
    ~fWait() override;

    QLabel* Label2() const;
    QProgressBar* ProgressBar1() const;

    // Places the window in the middle of the screen it is on (or the primary one).
    void CentreOnScreen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::fWait> ui;
};
