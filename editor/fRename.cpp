#include "editor/fRename.h"

#include "ui_fRename.h"

#include "core/Globals.h"
#include "editor/ChannelViewPainter.h"
#include "editor/MemberNames.h"
#include "platform/ui/MsgBox.h"

fRename::fRename(int memberIndex, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::fRename>()), member(memberIndex)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->OKButton, &QPushButton::clicked, this, &fRename::OKButton_Click);
    connect(ui->CancelButton, &QPushButton::clicked, this, &fRename::CancelButton_Click);
    // Enter in the name box is the same as OK.
    connect(ui->TextRename, &QLineEdit::returnPressed, this, &fRename::OKButton_Click);
    Form_Load();
}

fRename::~fRename() = default;

bool fRename::IsMember() const
{
    return member >= 1 && member <= std::min<int>(CurrentChannel.MemberCount, MaxMembers);
}

void fRename::Form_Load()
{
    ui->OldName->setText(IsMember() ? CurrentChannel.Members[member].Name : QString());
}

void fRename::OKButton_Click()
{
    const QString name = ui->TextRename->text().trimmed();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Must Specify Channel Name!"), MsgButtons::OK, NoticeTitle, MsgIcon::None, 1, this);
        reject();
        return;
    }
    if (const QString refusal = MemberNameRefusal(name); !refusal.isEmpty()) {
        Beep();
        MsgBox(refusal, MsgButtons::OK, NoticeTitle, MsgIcon::None, 1, this);
        ui->TextRename->setFocus();
        return;
    }
    // Typing the member's own name again, in any letter case, is no duplicate.
    if (IsDuplicateMemberName(name, member)) {
        Beep();
        MsgBox(QStringLiteral("Duplicate Member Name!"), MsgButtons::OK, QStringLiteral("Can Not Change!"),
               MsgIcon::None, 1, this);
        ui->TextRename->setFocus();
        return;
    }
    // A row without a member (the grid's emptied last row) has nothing to rename.
    if (IsMember()) {
        // The central site is found by name: a rename can make the member the central site or
        // end that, which changes its own target list and those of every member sending to it.
        const MemberCfgImages before;
        MemberRecord& m = CurrentChannel.Members[member];
        const bool sentToAll = SendsToAllInChannel(CurrentChannel, m);
        m.Name = name;
        m.RowBits |= RowBit::Name;
        if (SendsToAllInChannel(CurrentChannel, m) != sentToAll)
            m.RowBits |= RowBit::Targets;
        before.MarkChanged();
    }
    accept();
}

void fRename::CancelButton_Click()
{
    reject();
}
