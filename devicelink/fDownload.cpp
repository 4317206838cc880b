#include "devicelink/fDownload.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelView.h"
#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsRecords.h"
#include "core/LnsValues.h"
#include "core/WindowWork.h"
#include "devicelink/RouterMap.h"
#include "devicelink/SerialPortUse.h"
#include "devicelink/fComm.h"
#include "devicelink/fDownloadStat.h"
#include "platform/ui/Environment.h"
#include "platform/ui/MsgBox.h"

#include "ui_fDownload.h"

#include <QCloseEvent>
#include <QPointer>

namespace {

QPointer<fDownload> loadedWindow;

const QString CanNotDownload = QStringLiteral("Can Not Download");
const QString CrLf = QStringLiteral("\r\n");

MemberRecord& Member(int i) { return CurrentChannel.Members[static_cast<std::size_t>(i)]; }

bool IsZero(const IpAddress& ip) { return ip == IpAddress{}; }

void CloseSerialPort()
{
    SerialLink& port = fComm::Instance().MSComm1;
    if (port.PortOpen())
        port.SetPortOpen(false);
}

void RefreshView()
{
    if (ChannelView* view = CurrentView())
        view->RefreshChannelView(true);
}

// The first router-map row that leads into the channel; its unit is the member that holds the
// router.
std::optional<RouterMapEntry> FirstRouterIntoChannel(const QString& channelName)
{
    for (int r = 0; r < RouterMapCount; ++r)
        if (RouterMap[static_cast<std::size_t>(r)].FarChannel == channelName)
            return RouterMap[static_cast<std::size_t>(r)];
    return std::nullopt;
}

// The system's save setting is 1 while a batch of changes is written, and then restored into the
// same system, after the batch's waits, whatever network is open by then.
class SaveSettingBatch {
public:
    explicit SaveSettingBatch(const lns::System& system) : system_(system)
    {
        try {
            old_ = system_.SaveSetting();
            system_.SetSaveSetting(1);
            set_ = true;
        } catch (const lns::LnsError&) {
        }
    }
    ~SaveSettingBatch()
    {
        if (!set_)
            return;
        try {
            system_.SetSaveSetting(old_);
        } catch (const lns::LnsError&) {
        }
    }
    SaveSettingBatch(const SaveSettingBatch&) = delete;
    SaveSettingBatch& operator=(const SaveSettingBatch&) = delete;

private:
    lns::System system_;
    int old_ = 0;
    bool set_ = false;
};

}  // namespace

// ---- the window ------------------------------------------------------------------------------

fDownload* fDownload::Open(int memberIndex)
{
    if (loadedWindow) {
        loadedWindow->show();
        loadedWindow->raise();
        return loadedWindow;
    }
    if (memberIndex < 1 || memberIndex > CurrentChannel.MemberCount || !IsMemberSlot(memberIndex)) {
        Beep();  // no current member: nothing to download
        return nullptr;
    }
    loadedWindow = new fDownload(memberIndex);
    loadedWindow->show();
    return loadedWindow;
}

fDownload* fDownload::loaded() { return loadedWindow; }

bool fDownload::Running() { return loadedWindow && loadedWindow->busy_; }

void fDownload::unload()
{
    // Deferred: the window unloads itself at the end of its own Load button.
    if (loadedWindow) {
        loadedWindow->hide();
        loadedWindow->deleteLater();
        loadedWindow = nullptr;
    }
}

fDownload::fDownload(int memberIndex) : ui(std::make_unique<Ui::fDownload>()), member_(memberIndex)
{
    ui->setupUi(this);
    connect(ui->GoButton, &QPushButton::clicked, this, &fDownload::GoButton_Click);
    connect(ui->Command1, &QPushButton::clicked, this, [] { fDownload::unload(); });
    Form_Load();
}

fDownload::~fDownload() = default;

QGroupBox* fDownload::Frame1() const { return ui->Frame1; }
QLineEdit* fDownload::MemStateText() const { return ui->MemStateText; }
QComboBox* fDownload::DataBaseCombo() const { return ui->DataBaseCombo; }
QComboBox* fDownload::DestCombo() const { return ui->DestCombo; }
QComboBox* fDownload::PortCombo() const { return ui->PortCombo; }
QPushButton* fDownload::GoButton() const { return ui->GoButton; }
QPushButton* fDownload::Command1() const { return ui->Command1; }

QString fDownload::StateText(std::uint8_t code)
{
    switch (static_cast<SyncStatusCode>(code)) {
    case SyncStatusCode::FactoryInSync: return QStringLiteral("Factory/In Sync");
    case SyncStatusCode::FactorySettings: return QStringLiteral("Factory settings");
    case SyncStatusCode::InSync: return QStringLiteral("In Sync");
    case SyncStatusCode::OutOfSync: return QStringLiteral("Out of Sync");
    case SyncStatusCode::Unknown: return QStringLiteral("Unknown");
    case SyncStatusCode::NotCommissioned: return QStringLiteral("Not Commisioned");
    }
    return {};
}

void fDownload::Form_Load()
{
    MemberRecord& m = Member(member_);
    ui->Frame1->setTitle(CurrentChannel.Name + QStringLiteral(" - ") + m.Name);
    ui->DataBaseCombo->setCurrentIndex(ManufactureMode ? 1 : 0);
    ui->DestCombo->setCurrentIndex(0);

    ui->PortCombo->clear();
    ui->PortCombo->addItem(QStringLiteral("Serial"));
    const bool lonWorks = IsPlugInMode() && LonWorksOffered();
    if (lonWorks)
        ui->PortCombo->addItem(QStringLiteral("LonWorks"));

    try {
        m.ExpectedCrc = GetMemberCfgCrc(member_);
        m.SyncStatus = GetMemberSyncStatus(member_, true);
        const QString words = StateText(m.SyncStatus);
        if (!words.isEmpty())
            ui->MemStateText->setText(words);
    } catch (const CrcLibraryError& e) {
        Beep();
        MsgBox(e.text(), MsgButtons::OK, QStringLiteral("Error"));
    }

    ui->PortCombo->setCurrentIndex(lonWorks ? 1 : 0);
    ui->DestCombo->setCurrentIndex(lonWorks ? 1 : 0);
}

// LonWorks is offered when every member's unit is commissioned and a router leads into the
// channel.
bool fDownload::LonWorksOffered() const
{
    for (int i = 1; i <= CurrentChannel.MemberCount; ++i) {
        if (!IsCommissioned(Member(i).Device))
            return false;
    }
    return FirstRouterIntoChannel(CurrentChannel.Name).has_value();
}

void fDownload::closeEvent(QCloseEvent* event)
{
    // While a download runs the window stays: its Load button is still on the call stack.
    if (busy_) {
        event->ignore();
        return;
    }
    event->accept();
    unload();
}

void fDownload::RxNeuronId(const QString& NeuronId)
{
    neuronId_ = NeuronId;
    neuronIdFlag_ = true;
}

// ---- the Load button -------------------------------------------------------------------------

bool fDownload::FactorySelected() const { return ui->DataBaseCombo->currentIndex() == 1; }
bool fDownload::SerialRoad() const { return ui->PortCombo->currentIndex() == 0; }

int fDownload::GridCurrentRow() const
{
    if (const ChannelView* view = CurrentView())
        return view->MemberGridRow();
    return member_;
}

void fDownload::GoButton_Click()
{
    if (busy_)
        return;  // a download is running already
    const QString channel = CurrentChannel.Name;
    const bool wholeChannel = ui->DestCombo->currentIndex() == 1;
    const bool serial = ui->PortCombo->currentText() == QLatin1String("Serial") || !IsPlugInMode();

    std::optional<RouterMapEntry> router;
    if (wholeChannel && ui->PortCombo->currentText() == QLatin1String("LonWorks") && IsPlugInMode()) {
        router = FirstRouterIntoChannel(channel);
        if (!router) {
            MsgBox(QStringLiteral("The Router for ") + channel + QStringLiteral(" is not Found/Commissioned"), MsgButtons::OK,
                   QStringLiteral("Unable to download channel"));
            return;
        }
        if (CurrentChannel.CentralMember != NoCentralMember && CurrentChannel.CentralMember != router->UnitName) {
            Beep();
            MsgBox(QStringLiteral("The Central Site must be the closest member to the NIS device"), MsgButtons::OK,
                   QStringLiteral("Can not download"));
            return;
        }
    }

    // Over the serial port the download waits for whoever holds the port (a flash load).
    std::optional<SerialPortUse> port;
    if (serial) {
        port.emplace(SerialPortUser::Download, this);
        if (!port->Held())
            return;
    }

    const WindowWork work;  // the download's exchanges, waits and boxes let events run
    busy_ = true;
    channel_ = channel;
    setEnabled(false);
    fDownloadStat& stat = fDownloadStat::instance();
    stat.setWindowTitle(QStringLiteral("Downloading - ") + channel);

    if (!wholeChannel) {
        const int row = GridCurrentRow();
        stat.FileName()->setText(IsMemberSlot(row) ? Member(row).Name : QString());
        if (row >= 1 && row <= CurrentChannel.MemberCount)
            DownloadMember(row);
    } else {
        bool complete = true;
        for (int i = 1; i <= CurrentChannel.MemberCount && complete; ++i)
            complete = ValidateChannelData(i);
        if (complete && serial) {
            for (int i = 1; i <= CurrentChannel.MemberCount && OnStartedChannel(); ++i) {
                fDownloadStat::instance().FileName()->setText(Member(i).Name);
                if (fDownloadStat::instance().Cancel || !DownloadMember(i))
                    break;
            }
        } else if (complete) {
            // LonWorks: the member holding the router into the channel is written last.
            fDownloadStat::instance().FileName()->setText(QString());
            bool cancelled = false, failed = false;
            for (int i = 1; i <= CurrentChannel.MemberCount && !cancelled && !failed && OnStartedChannel(); ++i) {
                if (Member(i).Name == router->UnitName)
                    continue;
                fDownloadStat::instance().FileName()->setText(Member(i).Name);
                cancelled = fDownloadStat::instance().Cancel;
                failed = !cancelled && !DownloadMember(i);
            }
            for (int i = 1; i <= CurrentChannel.MemberCount && !cancelled && !failed && OnStartedChannel(); ++i) {
                if (Member(i).Name != router->UnitName)
                    continue;
                fDownloadStat::instance().FileName()->setText(Member(i).Name);
                cancelled = fDownloadStat::instance().Cancel;
                if (!cancelled)
                    DownloadMember(i);
            }
            if (!cancelled)
                RefreshView();
        }
    }

    busy_ = false;
    fDownloadStat::unload();
    fDownload::unload();
}

// ---- minimum data ------------------------------------------------------------------------------

bool fDownload::ValidateChannelData(int i)
{
    if (FactorySelected())
        return true;
    const MemberRecord& m = Member(i);
    QString msg = QStringLiteral("Minimum data has not been met !") + CrLf + CrLf;
    bool ok = true;
    // A value its LNS load could not read and nobody entered is no setting of the member's: the
    // unit would get the empty slot's zeros for it. So is another member's host address that its
    // target list takes, and the address of a central site that names no member.
    const int unknown = MemberOfUnknownCfgValue(i);
    if (unknown == i) {
        msg += QStringLiteral("The LNS records of '") + m.Name +
               QStringLiteral("' could be read only in part. Enter the values its row shows empty.");
        ok = false;
    } else if (unknown == CentralSiteOfNoMember) {
        msg += QStringLiteral("Central Site is not a vaild Name: '") + CurrentChannel.CentralMember + QLatin1Char('\'');
        ok = false;
    } else if (unknown != 0) {
        const QString& other = Member(unknown).Name;
        msg += QStringLiteral("The target list of '") + m.Name + QStringLiteral("' holds the host address of '") + other +
               QStringLiteral("', whose LNS records could be read only in part. Enter the host address of '") + other +
               QStringLiteral("' first.");
        ok = false;
    } else if (IsZero(m.HostIp)) {
        msg += QStringLiteral("The Host IP address for '") + m.Name + QStringLiteral("' is EMPTY");
        ok = false;
    } else if (CurrentChannel.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast)) {
        if (IsZero(CurrentChannel.MulticastIp)) {
            msg += QStringLiteral("The Multicast address is EMPTY");
            ok = false;
        }
    } else if (CurrentChannel.CentralMember == NoCentralMember && m.Targets != 0) {
        msg += QStringLiteral("The Central site is set to <none>");
        ok = false;
    } else if (CurrentChannel.MemberCount == 1) {
        msg += QStringLiteral("Unicast Mode requires at least two members.");
        ok = false;
    } else {
        for (int j = 1; j <= CurrentChannel.MemberCount && ok; ++j) {
            if (IsZero(Member(j).HostIp)) {
                msg += QStringLiteral("The Target IP address for '") + Member(j).Name + QStringLiteral("' is EMPTY");
                ok = false;
            }
        }
    }
    if (!ok)
        ShowCannotDownload(CanNotDownload, msg);
    return ok;
}

// ---- one member --------------------------------------------------------------------------------

bool fDownload::DownloadMember(int i)
{
    member_ = i;
    memberName_ = Member(i).Name;
    SetMousePointer(MousePointer::Hourglass);
    if (!ValidateChannelData(i))
        return false;
    // The image is made now, from the data just checked: the boxes and waits that follow let
    // events run.
    if (!FactorySelected()) {
        const MacAddress mac = CfgImage.Mac;
        BuildMemberCfgImage(i);
        checked_ = CfgImage;
        CfgImage.Mac = mac;
    }
    return SerialRoad() ? SerialDownload(i) : LnsRoadDownload(i);
}

// The member a download works on, found again after each of its waits: by the channel the
// download started on and the member's name, not by a reference into the member table.
bool fDownload::OnStartedChannel() const { return CurrentChannel.Name == channel_; }

MemberRecord* fDownload::StartedMember() const
{
    if (!OnStartedChannel() || member_ < 1 || member_ > CurrentChannel.MemberCount || Member(member_).Name != memberName_)
        return nullptr;
    return &Member(member_);
}

// The member is no longer where the download started: nothing more goes to the unit or into
// the member table.
bool fDownload::MemberLost()
{
    if (fDownloadStat::isLoaded())
        fDownloadStat::instance().hide();
    ShowCannotDownload(CanNotDownload, QStringLiteral("The channel '") + channel_ + QStringLiteral("' or its member '") + memberName_ +
                                           QStringLiteral("' changed while the download ran. The download stopped; nothing more was "
                                                          "written."));
    return false;
}

bool fDownload::SerialDownload(int i)
{
    fComm& link = fComm::Instance();
    const QString name = memberName_;
    MemberRecord* m = nullptr;
    bool inConfigMode = false;
    try {
        if (link.SerialSetup() == 0) {
            SetMousePointer(MousePointer::Default);
            return false;
        }
        if (!ManufactureMode) {
            const MsgResult r = MsgBox(QStringLiteral("Connect COM%1: to ").arg(ComPortNumber) + name, MsgButtons::OKCancel,
                                       QStringLiteral("Instructions"));
            if (r == MsgResult::Cancel) {
                CloseSerialPort();
                SetMousePointer(MousePointer::Default);
                return false;
            }
        }
        fDownloadStat::instance().show();
        DoEvents();

        while (link.SetConfigMode() == 0) {
            fDownloadStat::instance().hide();
            if (!AskRetry(QStringLiteral("Error"),
                          QStringLiteral("Error entering config mode. Check the RS232 connections and reset the Hov."))) {
                CloseSerialPort();
                SetMousePointer(MousePointer::Default);
                return false;
            }
            fDownloadStat::instance().show();
        }
        inConfigMode = true;

        // The unit's MAC decides everything that follows: without it nothing is compared or sent.
        if (!link.QueryMac()) {
            link.ExitConfigMode(1);
            fDownloadStat::instance().hide();
            ShowCannotDownload(CanNotDownload, QStringLiteral("The MAC address of the Hov for '") + name +
                                                   QStringLiteral("' could not be read. Nothing was sent to the unit.") + CrLf +
                                                   QStringLiteral("Check the RS232 connections and try again."));
            return false;
        }
        const MacAddress unitMac = CfgImage.Mac;
        if (!(m = StartedMember())) {
            link.ExitConfigMode(1);
            return MemberLost();
        }

        bool takeMac = false;
        if (MacToStr(m->Mac, 1) == QLatin1String("N/A") || ManufactureMode) {
            takeMac = true;
        } else if (!MacEqual(m->Mac, unitMac)) {
            const MsgResult r = MsgBox(QStringLiteral("The MAC address of the Hov does not match the previously assigned unit!") +
                                           QStringLiteral("\n\n") +
                                           QStringLiteral("Press Ok to continue with download, or Cancel to abort download."),
                                       MsgButtons::OKCancel, QStringLiteral("Caution"));
            if (r == MsgResult::Cancel) {
                link.ExitConfigMode(1);
                CloseSerialPort();
                SetMousePointer(MousePointer::Default);
                return false;
            }
            takeMac = true;
            if (!(m = StartedMember())) {
                link.ExitConfigMode(1);
                return MemberLost();
            }
        }

        // What the member will record once the unit has stored its configuration.
        const IpAddress factoryCrc = GetFactoryCfgCrc(unitMac);
        const std::uint8_t targetCount = m->Targets != 0 ? 1 : CfgImage.TargetCount;
        const IpAddress unitCrc = FactorySelected() ? factoryCrc : ComputeCfgCrc(checked_);

        PrepareUnitConfig();
        const WriteResult written = SerialWriteConfig();
        link.ExitConfigMode(1);
        inConfigMode = false;
        CloseSerialPort();

        if (written == WriteResult::Refused) {
            fDownloadStat::instance().hide();
            ShowCannotDownload(CanNotDownload, QStringLiteral("The Hov did not accept the configuration for '") + name +
                                                   QStringLiteral("'. Nothing was stored in the unit and the member was not changed.") +
                                                   CrLf + QStringLiteral("Check the RS232 connections and try again."));
            return false;
        }
        if (written == WriteResult::Cancelled) {
            // Sent but not stored: the unit keeps its old configuration, and so does the member.
            fDownloadStat::instance().hide();
            SetMousePointer(MousePointer::Default);
            return false;
        }

        if (!(m = StartedMember()))
            return MemberLost();
        if (takeMac) {
            m->Mac = unitMac;
            m->ValuesSet.Add(MemberValue::Mac);
            CurrentChannel.Changed = 1;
        }
        m->FactoryCrc = factoryCrc;
        m->TargetCount = targetCount;
        m->UnitCrc = unitCrc;
        m->ValuesSet.Add({MemberValue::FactoryCrc, MemberValue::UnitCrc});

        const int unknown = IsPlugInMode() ? WriteMemberToLns(i) : 0;
        const QString keptLine = unknown != 0 ? UnitPropertiesKeptLine(i, unknown) : QString();
        fDownloadStat::instance().hide();
        DoEvents();
        if (!CommonEnd())
            return false;
        // Said once the member holds what the unit stored: the box lets events run.
        if (unknown != 0)
            MsgBox(UnitPropertiesKeptText({keptLine}), MsgButtons::OK, QStringLiteral("Download"), MsgIcon::Information);
        return true;
    } catch (const LinkLibraryError& e) {
        ShowCannotDownload(CanNotDownload, e.text());
    } catch (const CrcLibraryError& e) {
        if (inConfigMode)
            link.ExitConfigMode(1);
        ShowCannotDownload(CanNotDownload, e.text());
    }
    if (fDownloadStat::isLoaded())
        fDownloadStat::instance().hide();
    return false;
}

// In plug-in mode the member's configuration also goes to its unit's configuration properties
// in LNS, after a download of the factory defaults as well; failures there are ignored. A
// configuration built on a value nobody read or set (MemberOfUnknownCfgValue) would hold the
// empty slot's zeros: nothing is written then, and the member whose value is missing is returned;
// 0 when the properties were written.
int fDownload::WriteMemberToLns(int i)
{
    if (const int unknown = MemberOfUnknownCfgValue(i))
        return unknown;
    const SaveSettingBatch batch(ChannelLns.System);  // the system of the member's network
    if (FactorySelected())
        BuildMemberCfgImage(i);
    else
        TakeCheckedImage();
    LnsDownload(Member(i).Device, true);
    fComm::Instance().delay(750);
    return 0;
}

// The LonWorks road. Only reachable when LonWorks was offered, which needs the router map.
bool fDownload::LnsRoadDownload(int i)
{
    fDownloadStat::instance().show();
    DoEvents();
    MemberRecord* const started = StartedMember();
    if (!started)
        return MemberLost();
    MemberRecord& m = *started;  // up to the property writes; the commit's waits come after
    if (m.SyncStatus == static_cast<std::uint8_t>(SyncStatusCode::NotCommissioned)) {
        MsgBox(QStringLiteral("LonWorks can not download this device") + CrLf + QStringLiteral("Use a serial port to download") + CrLf +
                   CrLf + m.Name + QStringLiteral(" Must be commisioned prior to LonWorks download"),
               MsgButtons::OK, QStringLiteral("Error"));
        SetMousePointer(MousePointer::Default);
        return false;
    }
    try {
        {
            // The unit's MAC decides its factory CRC and factory image: without it nothing is
            // sent to the unit and the member keeps its MAC and CRCs.
            const QString text = ReadNvValue(m.Device, QStringLiteral("nvoMacAddress"));
            const auto mac = text == QLatin1String("Error") ? std::nullopt : ParseUnitMac(text);
            if (!mac) {
                fDownloadStat::instance().hide();
                ShowCannotDownload(CanNotDownload, QStringLiteral("The MAC address of the Hov for '") + m.Name +
                                                       QStringLiteral("' could not be read. Nothing was sent to the unit."));
                return false;
            }
            CfgImage.Mac = *mac;
            if (!MacEqual(*mac, m.Mac)) {
                m.Mac = *mac;
                m.ValuesSet.Add(MemberValue::Mac);
                CurrentChannel.Changed = 1;
            }
        }
        m.FactoryCrc = GetFactoryCfgCrc(CfgImage.Mac);
        m.ValuesSet.Add(MemberValue::FactoryCrc);
        PrepareUnitConfig();
        if (GetMemberSyncStatus(i, true) == static_cast<std::uint8_t>(SyncStatusCode::InSync) && !FactorySelected()) {
            SetMousePointer(MousePointer::Default);
            return true;
        }
        if (!LnsDownload(m.Device, true)) {
            fDownloadStat::instance().hide();
            return false;
        }
        if (!fDownloadStat::instance().Cancel && !CommitConfig())
            return false;
        return CommonEnd();
    } catch (const CrcLibraryError& e) {
        ShowCannotDownload(CanNotDownload, e.text());
        return false;
    }
}

bool fDownload::LnsDownload(const lns::AppDevice& A_Device, bool CfgValid)
{
    return WriteLnsConfig(A_Device, CfgValid, &configObject_);
}

// The unit stores the written properties, then applies them; each step needs its time.
bool fDownload::CommitConfig()
{
    if (!WriteCpValue(configObject_, CpNameCommand, QStringLiteral("SaveParameters"), true))
        return false;
    fComm::Instance().delay(1000);
    if (!WriteCpValue(configObject_, CpNameCommand, QStringLiteral("RestartIp"), true))
        return false;
    fComm::Instance().delay(3000);
    return true;
}

// The router that member `mbr` holds must have a side on the channel being edited.
bool fDownload::ChannelMatchRtr(const QString& mbr)
{
    for (int r = 0; r < RouterMapCount; ++r) {
        const RouterMapEntry& row = RouterMap[static_cast<std::size_t>(r)];
        if (row.UnitName != mbr)
            continue;
        const QString& channel = CurrentChannel.Name;
        if (row.FarChannel == channel || row.NearChannel == channel)
            return true;
        Beep();
        MsgBox(QStringLiteral("Hov '") + mbr + QStringLiteral("' is internaly attached to Router '") + row.RouterName
                   + QStringLiteral("' at Channel '") + channel + QStringLiteral("'") + QStringLiteral("\r\r")
                   + QStringLiteral("One side of Router '") + row.RouterName + QStringLiteral("' must be attached to Channel '")
                   + channel + QStringLiteral("'"),
               MsgButtons::OK, QStringLiteral("Drawing Error"));
        return false;
    }
    return true;
}

bool fDownload::CommonEnd()
{
    const int k = member_;
    MemberRecord* const started = StartedMember();
    if (!started)
        return MemberLost();
    MemberRecord& m = *started;
    const IpAddress sentCrc = FactorySelected() ? m.FactoryCrc : ComputeCfgCrc(checked_);
    m.ExpectedCrc = GetMemberCfgCrc(k);
    m.SyncStatus = GetMemberSyncStatus(k, true);
    if (m.SyncStatus == static_cast<std::uint8_t>(SyncStatusCode::Unknown)) {
        m.UnitCrc = sentCrc;
        m.ValuesSet.Add(MemberValue::UnitCrc);
    }
    m.RowBits |= RowBit::SyncPicture;
    // A member whose configuration is no longer the one sent is not in sync with its unit.
    if (FactorySelected())
        m.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::FactorySettings);
    else if (sentCrc == m.ExpectedCrc)
        m.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::InSync);
    else
        m.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::Unknown);
    m.ValuesSet.Add(MemberValue::DownLoaded);
    RefreshView();
    CurrentChannel.Changed = 1;
    SetMousePointer(MousePointer::Default);
    return true;
}

// ---- the image and its transfer ----------------------------------------------------------------

void fDownload::PrepareUnitConfig()
{
    if (FactorySelected())
        SetFactory();
    else
        TakeCheckedImage();
}

// CfgImage := the checked image, with the MAC CfgImage holds (the unit's).
void fDownload::TakeCheckedImage()
{
    const MacAddress mac = CfgImage.Mac;
    CfgImage = checked_;
    CfgImage.Mac = mac;
}

void fDownload::SetFactory()
{
    const MacAddress m = CfgImage.Mac;
    CfgImage.HostIp = MakeIp(m.b[2] & 0x7F, m.b[3], m.b[4], m.b[5]);
    CfgImage.HostMask = MakeIp(255, 255, 255, 0);
    CfgImage.MulticastIp = MakeIp(224, 0, 1, 16);
    CfgImage.Gateway = MakeIp(0, 0, 0, 0);
    CfgImage.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
    CfgImage.MacRefresh = 0;
    for (IpAddress& t : CfgImage.TargetIps)
        t = IpAddress{};
}

// Host record, target table, then the store into EEPROM unless the user cancelled. A record the
// unit does not acknowledge ends the transfer: nothing more is sent and nothing is stored.
fDownload::WriteResult fDownload::SerialWriteConfig()
{
    fComm& link = fComm::Instance();
    if (!link.SetHost() || !link.SetTarget())
        return WriteResult::Refused;
    if (fDownloadStat::instance().Cancel)
        return WriteResult::Cancelled;
    return link.WriteEE() == 1 ? WriteResult::Stored : WriteResult::Refused;
}

// ---- the download's boxes ----------------------------------------------------------------------

bool fDownload::AskRetry(const QString& title, const QString& prompt)
{
    Beep();
    return MsgBox(prompt + QStringLiteral("\r\r") + QStringLiteral("Select YES to Retry, or NO to abort Download."), MsgButtons::YesNo,
                  title) == MsgResult::Yes;
}

void fDownload::ShowCannotDownload(const QString& title, const QString& prompt)
{
    Beep();
    MsgBox(prompt, MsgButtons::OK, title);
    CloseSerialPort();
    SetMousePointer(MousePointer::Default);
}

// ---- the DownLoad command ----------------------------------------------------------------------

bool RunDownloadCommand(int gridRow)
{
    fDownload* w = fDownload::Open(gridRow);
    if (!w)
        return false;
    if (IsPlugInMode() && CurrentView())
        w->d_channel = CurrentView()->OpenLnsChannel();
    if (ManufactureMode) {
        // The download starts at once, and View Details follows it: over the serial port, neither
        // while another user holds it.
        if (w->PortCombo()->currentIndex() == 0 && RefuseWhileSerialPortHeld(w))
            return false;
        w->GoButton_Click();
    }
    return true;
}

// ---- the LNS download ---------------------------------------------------------------------------

bool WriteLnsConfig(const lns::AppDevice& device, bool cfgValid, lns::LonMarkObject* configObject)
{
    const lns::LonMarkObject object = FindConfigLonMarkObject(device);
    if (configObject)
        *configObject = object;
    const UnitConfigImage& image = CfgImage;
    QString mode;
    if (image.IpMode == static_cast<std::uint8_t>(IpModeCode::UnicastReplicated))
        mode = QStringLiteral("UNICAST_REPL");
    else if (image.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast))
        mode = QStringLiteral("Multicast");
    if (!WriteCpValue(object, CpNameIpMode, mode, false))
        return false;
    const std::pair<const QString*, QString> rows[] = {
        {&CpNameHostIp, IpToStr(image.HostIp, 2)},
        {&CpNameHostMask, IpToStr(image.HostMask, 2)},
        {&CpNameMulticastIp, IpToStr(image.MulticastIp, 2)},
        {&CpNameGateway, IpToStr(image.Gateway, 2)},
        {&CpNameMacRefresh, QString::number(image.MacRefresh)},
    };
    for (const auto& [name, text] : rows)
        if (!WriteCpValue(object, *name, text, true))
            return false;
    if (cfgValid) {
        // Elements up to and including the first empty one; a failed element write fails the
        // download as any other property write does.
        try {
            lns::ConfigProperty list = object.ConfigProperties().Item(CpNameTargetList);
            for (int k = 0; k < CfgTargetSlots; ++k) {
                const IpAddress& target = image.TargetIps[static_cast<std::size_t>(k)];
                list.SetElement(k, IpToStr(target, 2));
                if (target == IpAddress{})
                    break;
            }
        } catch (const lns::LnsError& e) {
            lns::EndReadTransaction(object);  // the box may wait long: a save's snapshot ends before it
            Beep();
            SetMousePointer(MousePointer::Default);
            MsgBox(QStringLiteral("Configuration Property: ") + CpNameTargetList + QStringLiteral("\r\r") + e.Description()
                       + QStringLiteral("\r\r") + QStringLiteral("The Oru Resource files, may not be current."),
                   MsgButtons::OK, QStringLiteral("Property error"));
            return false;
        }
    }
    return WriteCpValue(object, CpNameTargetCount, QString::number(image.TargetCount), true);
}
