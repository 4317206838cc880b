#pragma once
// The small status window shown while a channel's LNS topology is being read: one line of text,
// no buttons, shown without blocking anything.

#include <QWidget>

#include <memory>

namespace Ui {
class fStatus;
}

class fStatus : public QWidget {
    Q_OBJECT
public:
    explicit fStatus(QWidget* owner);
    ~fStatus() override;

private:
    std::unique_ptr<Ui::fStatus> ui;
};
