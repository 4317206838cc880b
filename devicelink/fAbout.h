#pragma once
// The about box: the program, its version and the maker's contact texts. The web address turns
// magenta under the pointer and opens in the desktop's browser when clicked.

#include <QDialog>

#include <memory>

namespace Ui {
class fAbout;
}

class fAbout : public QDialog {
    Q_OBJECT
public:
    explicit fAbout(QWidget* owner = nullptr);
    ~fAbout() override;

public slots:
    void cmdOK_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Form_Load();
    void Form_MouseMove();
    void Label5_MouseMove();
    void Label5_Click();
    void SetLinkColor(const QColor& color);

    std::unique_ptr<Ui::fAbout> ui;
};
