#pragma once
// The results of one ping, shown modally over the ping window: packets sent and failed, the
// maximum, minimum and average response time, and the error word. Each result gets a fresh
// window, so it starts from empty labels.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class fPingResults;
}
class QGroupBox;
class QLabel;
class QPushButton;

class fPingResults : public QDialog {
    Q_OBJECT
public:
    explicit fPingResults(QWidget* owner);
    ~fPingResults() override;

    QGroupBox* Frame1() const;
    QLabel* Label1() const;  // packets sent
    QLabel* Label2() const;  // packets failed
    QLabel* Label3() const;  // maximum
    QLabel* Label4() const;  // minimum
    QLabel* Label5() const;  // average
    QLabel* Label6() const;  // error: "None", "No Response" or empty
    QPushButton* bExit() const;

private:
    std::unique_ptr<Ui::fPingResults> ui;
};
