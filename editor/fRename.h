#pragma once
// The rename-member dialog of the stand-alone editor: gives the member on the main grid's
// current row a new name, unique among the other members without regard to letter case. The
// central-site list and the channel's central member keep the old name. The main window
// repaints the grid when the dialog closes.

#include <QDialog>

#include <memory>

namespace Ui {
class fRename;
}

class fRename : public QDialog {
    Q_OBJECT
public:
    // memberIndex is the grid's current row, the member to rename.
    fRename(int memberIndex, QWidget* owner);
    ~fRename() override;

public slots:
    void OKButton_Click();
    void CancelButton_Click();

private:
    void Form_Load();
    bool IsMember() const;

    std::unique_ptr<Ui::fRename> ui;
    int member;
};
