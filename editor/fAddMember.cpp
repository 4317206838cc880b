/*
 * Checks a typed name in a fixed order: empty, refused by the channel file's rule, duplicate, and
 * then a full table. Only a name that passes all four is appended, and then the dialog is
 * accepted. The first three refusals leave the dialog open with the focus back in the name box. A
 * full table closes the dialog with reject. AppendMember fills the next slot of
 * CurrentChannel.Members (slots count from 1), lists the name in the central-site combo and, in
 * unicast/replicated mode, marks the members that send to all members.
 */
#include "editor/fAddMember.h"

#include "ui_fAddMember.h"

#include "core/CfgImage.h"
#include "core/Globals.h"
#include "editor/MemberNames.h"
#include "platform/ui/MsgBox.h"

#include <QComboBox>

#include <algorithm>

fAddMember::fAddMember(QComboBox& comboIPCentral, const QComboBox& comboIPMode, QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::fAddMember>()), ComboIPCentral(comboIPCentral), ComboIPMode(comboIPMode)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->OKButton, &QPushButton::clicked, this, &fAddMember::OKButton_Click);
    connect(ui->CancelButton, &QPushButton::clicked, this, &fAddMember::CancelButton_Click);
    // Enter in the name box is the same as OK.
    connect(ui->TextMember, &QLineEdit::returnPressed, this, &fAddMember::OKButton_Click);
}

fAddMember::~fAddMember() = default;

void fAddMember::OKButton_Click()
{
    // Every test and the stored name use the trimmed text, so "  Pump " is checked and stored as
    // "Pump".
    const QString name = ui->TextMember->text().trimmed();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Member Name Not Specified!"), MsgButtons::OK, NoticeTitle, MsgIcon::None, 1, this);
        ui->TextMember->setFocus();
        return;
    }
    if (const QString refusal = MemberNameRefusal(name); !refusal.isEmpty()) {
        Beep();
        MsgBox(refusal, MsgButtons::OK, NoticeTitle, MsgIcon::None, 1, this);
        ui->TextMember->setFocus();
        return;
    }
    if (IsDuplicateMemberName(name)) {
        Beep();
        MsgBox(QStringLiteral("Duplicate Member Name!"), MsgButtons::OK, QStringLiteral("Can Not Add Member!"),
               MsgIcon::None, 1, this);
        ui->TextMember->setFocus();
        return;
    }
    // The table never grows past its 96 slots.
    if (CurrentChannel.MemberCount >= MaxMembers) {
        Beep();
        MsgBox(MemberTableFullText, MsgButtons::OK, NoticeTitle, MsgIcon::None, 1, this);
        // No other name can help once the table is full, so the dialog closes instead of waiting
        // for a new entry.
        reject();
        return;
    }
    AppendMember(name);
    accept();
}

void fAddMember::AppendMember(const QString& name)
{
    ChannelRecord& ch = CurrentChannel;
    // A negative count is taken as 0: with a count of 0 or -1 the new member goes to slot 1 and
    // the count becomes 1.
    ch.MemberCount = static_cast<std::int16_t>(std::max<int>(ch.MemberCount, 0) + 1);

    // A fresh record: nothing of a member that used the slot before stays behind.
    MemberRecord& m = ch.Members[ch.MemberCount];
    m = MemberRecord{};
    m.Name = name;
    m.SubnetMask = ch.GlobalIpMask;
    // A channel with a central site sends the new member to it; otherwise the new member sends to
    // every member of the channel.
    m.Targets = static_cast<std::uint8_t>(ch.CentralMember != NoCentralMember ? TargetsCode::CentralSite
                                                                              : TargetsCode::AllInChannel);
    m.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::Unknown);
    m.ValuesSet = MemberValues::All();  // every value of a new member is given here
    m.RowBits = RowBit::WholeRow;
    // Listing the name here lets the new member be chosen as the central site.
    ComboIPCentral.addItem(name);

    // Every target list that holds all members now holds one more address.
    if (ComboIPMode.currentText() == QLatin1String("Unicast/Replicated")) {
        // The loop also reaches the new member itself, which is marked the same way when it sends
        // to all members.
        for (int n = 1; n <= ch.MemberCount; ++n) {
            MemberRecord& other = ch.Members[n];
            if (SendsToAllInChannel(ch, other)) {
                other.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::Unknown);
                other.RowBits |= RowBit::SyncPicture;
            }
        }
    }
}

void fAddMember::CancelButton_Click()
{
    reject();
}
