#pragma once
// The add-member dialog of the stand-alone editor: appends a member with default settings to
// CurrentChannel under a name typed by the user, unique without regard to letter case. The new
// name joins the central-site list of the main window; in unicast/replicated mode the members
// whose target list holds every member get the state "Unknown", since their lists grew.
// The main window repaints the grid when the dialog closes.

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;

namespace Ui {
class fAddMember;
}

// The refusal when the member table is full (title NoticeTitle).
inline const QString MemberTableFullText =
    QStringLiteral("The channel already holds 96 members, the most a channel can hold.\r\n\r\nNo member can be added.");

class fAddMember : public QDialog {
    Q_OBJECT
public:
    // comboIPCentral is the main window's central-site combo (it gets the new name), comboIPMode
    // its IP mode combo (read only).
    fAddMember(QComboBox& comboIPCentral, const QComboBox& comboIPMode, QWidget* owner);
    ~fAddMember() override;

public slots:
    void OKButton_Click();
    void CancelButton_Click();

private:
    void AppendMember(const QString& name);

    std::unique_ptr<Ui::fAddMember> ui;
    QComboBox& ComboIPCentral;
    const QComboBox& ComboIPMode;
};
