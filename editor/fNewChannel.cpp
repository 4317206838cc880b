#include "editor/fNewChannel.h"

#include "ui_fNewChannel.h"

#include "core/ChannelFile.h"
#include "core/Globals.h"
#include "editor/fMainAlone.h"
#include "editor/fSelectProjectDir.h"
#include "platform/ui/MsgBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

const QString NoticeTitle = QStringLiteral("Notice!");

}  // namespace

QPointer<fNewChannel> fNewChannel::instance_;

fNewChannel& fNewChannel::instance()
{
    if (!instance_) {
        QWidget* owner = fMainAlone::isLoaded() ? &fMainAlone::instance() : nullptr;
        instance_ = new fNewChannel(owner);
        instance_->Form_Load();
    }
    return *instance_;
}

bool fNewChannel::isLoaded() { return !instance_.isNull(); }

void fNewChannel::unload()
{
    delete instance_.data();
}

fNewChannel::fNewChannel(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::fNewChannel>())
{
    ui->setupUi(this);
    setModal(true);
    connect(ui->OKButton, &QPushButton::clicked, this, &fNewChannel::OKButton_Click);
    connect(ui->CancelButton, &QPushButton::clicked, this, &fNewChannel::CancelButton_Click);
    ui->TextChannel->installEventFilter(this);
}

fNewChannel::~fNewChannel() = default;

QString fNewChannel::ProposedName() const { return ui->TextChannel->text(); }

// The first of "Blank", "Blank2", "Blank3", ... that no entry of the channel combo holds.
void fNewChannel::Form_Load()
{
    QStringList entries;
    if (fMainAlone::isLoaded()) {
        const QComboBox* combo = fMainAlone::instance().ComboCChannel();
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
    }
    QString proposal = QStringLiteral("Blank");
    for (int next = 2; entries.contains(proposal, Qt::CaseSensitive); ++next)
        proposal = QStringLiteral("Blank") + QString::number(next);
    ui->TextChannel->setText(proposal);
    ui->TextChannel->selectAll();
    ui->TextChannel->setFocus();
}

void fNewChannel::OKButton_Click()
{
    // The name is the file's name and the channel list's entry: blanks around it would not come
    // back from the file, so they are no part of it.
    const QString name = ui->TextChannel->text().trimmed();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Must Specify Channel Name!"), MsgButtons::OK, NoticeTitle, MsgIcon::None, 1, this);
        return;
    }
    if (name.size() > MaxChannelNameLength) {
        MsgBox(QStringLiteral("Channel name must not exceed 64 characters!"), MsgButtons::OK, NoticeTitle,
               MsgIcon::None, 1, this);
        ui->TextChannel->setFocus();
        ui->TextChannel->selectAll();
        return;
    }
    // The name becomes a file in the project directory: it must stay one file there.
    if (const QString problem = ChannelNameProblem(name); !problem.isEmpty()) {
        Beep();
        MsgBox(problem, MsgButtons::OK, NoticeTitle, MsgIcon::Exclamation, 1, this);
        ui->TextChannel->setFocus();
        ui->TextChannel->selectAll();
        return;
    }
    const QString path = fMainAlone::ChannelFilePath(name);
    if (QFileInfo::exists(path)) {
        const MsgResult replace = MsgBox(QStringLiteral("A channel file named ") + name
                                             + QStringLiteral(" exists already. Replace it with an empty channel?"),
                                         MsgButtons::YesNo, NoticeTitle, MsgIcon::Exclamation, 2, this);
        if (replace != MsgResult::Yes) {
            ui->TextChannel->setFocus();
            ui->TextChannel->selectAll();
            return;
        }
    }

    // The empty channel, written at once. When it cannot be written the channel in the window
    // stays as it was and the dialog stays open.
    const ChannelRecord before = CurrentChannel;
    CurrentChannel.Name = name;
    SetNewChannelDefaults();
    CurrentChannel.MemberCount = 0;
    if (!SaveChannelFile(path)) {
        CurrentChannel = before;
        if (fMainAlone::isLoaded())
            fMainAlone::instance().SetCentralComboEnabled(CurrentChannel.IpMode
                                                          == static_cast<std::uint8_t>(IpModeCode::UnicastReplicated));
        return;
    }
    if (fMainAlone::isLoaded()) {
        fMainAlone& main = fMainAlone::instance();
        main.ClearCentralCombo();
        main.AddCentralComboItem(CurrentChannel.CentralMember);
        // The channels of the folder in use again, the new one selected.
        QComboBox* combo = main.ComboCChannel();
        combo->clear();
        combo->addItems(ChannelFilesIn(ProjectDir));
        combo->setCurrentIndex(combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    accepted_ = true;
    accept();
}

void fNewChannel::CancelButton_Click()
{
    if (fMainAlone::isLoaded())
        fMainAlone::instance().FormCanceled = true;
    QDialog::reject();
}

// Closing the dialog in any way other than OK counts as Cancel.
void fNewChannel::reject()
{
    CancelButton_Click();
}

void fNewChannel::TextChannel_KeyPress(int key, bool& discard)
{
    discard = false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        discard = true;
        OKButton_Click();
    }
}

bool fNewChannel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->TextChannel && event->type() == QEvent::KeyPress) {
        bool discard = false;
        TextChannel_KeyPress(static_cast<QKeyEvent*>(event)->key(), discard);
        if (discard)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
