#include "devicelink/UnitDetails.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/ChannelView.h"
#include "core/Globals.h"
#include "core/LnsRecords.h"
#include "core/LnsValues.h"
#include "core/WindowWork.h"
#include "devicelink/fComm.h"
#include "devicelink/fDetailedCompare.h"
#include "devicelink/SerialPortUse.h"
#include "devicelink/SyncPictures.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <stdexcept>

namespace {

const QString NotAvailableRow = QStringLiteral("<not available>");

MemberRecord& Member(int i) { return CurrentChannel.Members[static_cast<std::size_t>(i)]; }

// The serial port is closed when the exchange is over. A unit left in configuration mode after a
// failed query is not kept awake any longer: the port that would carry the stay-alive is closed.
void CloseSerialPort()
{
    fComm& link = fComm::Instance();
    link.StayAliveTmr.stop();
    if (link.MSComm1.PortOpen())
        link.MSComm1.SetPortOpen(false);
}

void SerialError(const QString& text)
{
    SetMousePointer(MousePointer::Default);
    MsgBox(text, MsgButtons::OK, QStringLiteral("Error!"));
    CloseSerialPort();
}

// The member View Details works on, found again after each of its boxes and waits: by the
// channel it started on and the member's name, not by a reference into the member table.
struct InspectedMember {
    QString channel;
    int index = 0;
    QString name;

    // True when the member is still where View Details started; otherwise says so in a box.
    bool Found() const
    {
        if (CurrentChannel.Name == channel && index <= CurrentChannel.MemberCount && Member(index).Name == name)
            return true;
        CloseSerialPort();
        SetMousePointer(MousePointer::Default);
        Beep();
        MsgBox(QStringLiteral("The channel '") + channel + QStringLiteral("' or its member '") + name +
                   QStringLiteral("' changed while View Details ran. View Details stopped; nothing was shown."),
               MsgButtons::OK, QStringLiteral("Can Not View Details"));
        return false;
    }
};

// ---- the LNS road ------------------------------------------------------------------------------

// A value the unit gave over LNS that is no number from 0 to 255, or a lookup that failed: the
// LNS road cannot go on.
class LnsRoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::uint8_t SmallNumber(const QString& text, const char* what)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 255)
        throw LnsRoadFailure(std::string(what) + ": \"" + text.toStdString() + "\" is not a number from 0 to 255");
    return static_cast<std::uint8_t>(n);
}

// An address the unit could not give reads as 0.0.0.0 (an all-zero MAC).
IpAddress AddressOf(const QString& text) { return ParseIp(text).value_or(IpAddress{}); }
enum class LnsOutcome { Read, UseSerial, Ended };

// Reads a commissioned unit's configuration from its network variables into CfgImage and its
// product code into `product`. An uncommissioned unit is read over serial if the user wants.
// Throws lns::LnsError or LnsRoadFailure when the unit cannot be read.
LnsOutcome ReadOverLns(const MemberRecord& member, QString& product)
{
    const lns::AppDevice& device = member.Device;
    const lns::LonMarkObject config = FindConfigLonMarkObject(device);
    if (!ReadCommissioned(device)) {
        if (MsgBox(QStringLiteral("Use Serial Port to retrieve ?"), MsgButtons::YesNo, QStringLiteral("No Neuron ID")) ==
            MsgResult::Yes)
            return LnsOutcome::UseSerial;
        SetMousePointer(MousePointer::Default);
        return LnsOutcome::Ended;
    }

    CfgImage.HostIp = AddressOf(ReadNvValue(device, QStringLiteral("nciHostIpAddr")));
    CfgImage.Gateway = AddressOf(ReadNvValue(device, QStringLiteral("nciDefGtwayAddr")));
    CfgImage.MulticastIp = AddressOf(ReadNvValue(device, QStringLiteral("nciMltCstIpAddr")));
    CfgImage.HostMask = AddressOf(ReadNvValue(device, QStringLiteral("nciHostIpMask")));
    CfgImage.Mac = ParseUnitMac(ReadNvValue(device, QStringLiteral("nvoMacAddress"))).value_or(MacAddress{});
    CfgImage.IpMode = SmallNumber(ReadNvValue(device, QStringLiteral("nciIpMode")), "nciIpMode");
    CfgImage.MacRefresh = SmallNumber(ReadNvValue(device, QStringLiteral("nciPingHbPeriod")), "nciPingHbPeriod");
    product = ReadNvValue(device, QStringLiteral("nvoProductName"));

    // The target list: the unit hands out its next entry at each reading once the pointer is 0.
    const auto variables = device.MainInterface().NetworkVariables();
    variables.Item(QStringLiteral("nciMemberIpPtr")).SetValue(QStringLiteral("0"));
    CfgImage.TargetCount = SmallNumber(ReadCpValue(config, CpNameTargetCount), "target count");
    const lns::NetworkVariable entry = variables.Item(QStringLiteral("nciMemberIpAddr"));
    for (IpAddress& target : CfgImage.TargetIps) {
        target = AddressOf(entry.Value());
        if (target == IpAddress{})
            break;  // the zero entry stays stored
    }
    return LnsOutcome::Read;
}

// "The LonWorks Device is not responding": true when the user wants the serial road instead.
bool AskLnsError()
{
    Beep();
    return MsgBox(QStringLiteral("The LonWorks Device is not responding") + QStringLiteral("\r\r") +
                      QStringLiteral("Use Serial Port to retrieve ?"),
                  MsgButtons::YesNo, QStringLiteral("LNS Error")) == MsgResult::Yes;
}

// ---- the serial road ---------------------------------------------------------------------------

// Reads the unit into CfgImage and its version text into `product`. False when View Details
// ended on the way (the user, or a failure that has been reported).
bool ReadOverSerial(const QString& memberName, QString& product)
{
    const SerialPortUse port(SerialPortUser::UnitRead);
    if (!port.Held()) {
        SetMousePointer(MousePointer::Default);  // the holder's box has been shown
        return false;
    }
    fComm& link = fComm::Instance();
    if (link.SerialSetup() == 0) {
        SetMousePointer(MousePointer::Default);  // "Serial port is not available" was shown
        return false;
    }
    if (!ManufactureMode) {
        const MsgResult r = MsgBox(QStringLiteral("Connect COM%1: to ").arg(ComPortNumber) + memberName, MsgButtons::OKCancel,
                                   QStringLiteral("Serial Port"));
        if (r == MsgResult::Cancel) {
            CloseSerialPort();
            SetMousePointer(MousePointer::Default);
            return false;
        }
    }
    try {
        if (link.SetConfigMode() == 0) {
            SerialError(QStringLiteral("Connection Error! Check Comm port connection."));
            return false;
        }
    } catch (const LinkLibraryError& e) {
        // Without the flash loader library's delay the unit cannot be woken.
        SerialError(QStringLiteral("Connection Error! The unit could not be woken into configuration mode:\n") + e.text());
        return false;
    }
    if (!QueryUnitOverSerial(CfgImage)) {
        SerialError(QStringLiteral("Failed to retrieve Serial information!"));
        return false;
    }
    link.QueryVer(product);  // "Error" when the unit does not tell
    link.ExitConfigMode(1);
    CloseSerialPort();
    return true;
}

// ---- filling the comparison window -------------------------------------------------------------

QString HeartBeatText(std::uint8_t seconds)
{
    return seconds == 0 ? QStringLiteral("Disabled") : QLatin1Char(' ') + QString::number(seconds) + QStringLiteral(" Seconds");
}

// The IP-mode and multicast labels of one column; a mode the unit does not know leaves both.
void ShowIpMode(QLabel* mode, QLabel* multicast, std::uint8_t code, const IpAddress& group, bool unitColumn)
{
    const bool unicast = code == static_cast<std::uint8_t>(IpModeCode::UnicastReplicated) || (unitColumn && code == 1);
    if (unicast) {
        mode->setText(QStringLiteral("Unicast/Replicated"));
        multicast->setText(QStringLiteral("N/A"));
    } else if (code == static_cast<std::uint8_t>(IpModeCode::Multicast)) {
        mode->setText(QStringLiteral("Multicast"));
        multicast->setText(IpToStr(group, 1));
    }
}

// A unit (or a database entry) at factory defaults: a MAC, and the host address, mask, multicast
// group and mode that a unit of that MAC leaves the factory with.
bool AtFactoryDefaults(const MacAddress& mac, const IpAddress& host, const IpAddress& mask, const IpAddress& group,
                       std::uint8_t mode)
{
    return mac != MacAddress{} && host == MakeIp(mac.b[2] & 0x7F, mac.b[3], mac.b[4], mac.b[5]) &&
           mask == MakeIp(255, 255, 255, 0) && group == MakeIp(224, 0, 1, 16) &&
           mode == static_cast<std::uint8_t>(IpModeCode::Multicast);
}

void ShowVerdict(QLabel* label, bool factory)
{
    QPalette colours = label->palette();
    if (factory) {
        label->setText(QStringLiteral("YES"));
        colours.setColor(QPalette::Window, QColor(255, 255, 0));
        colours.setColor(QPalette::WindowText, QColor(255, 0, 0));
    } else {
        // The desktop's caption-text colour behind its button-text colour.
        const QPalette desktop = QApplication::palette();
        label->setText(QStringLiteral("NO"));
        colours.setColor(QPalette::Window, desktop.color(QPalette::Active, QPalette::HighlightedText));
        colours.setColor(QPalette::WindowText, desktop.color(QPalette::Active, QPalette::ButtonText));
    }
    label->setPalette(colours);
}

// Adds a row at the bottom of the target grid; it reads "<not available>" until a member fills it.
int AddTargetRow(FlexGrid& grid)
{
    grid.AddItem(NotAvailableRow);
    return grid.Rows() - 1;
}

void FillTargetList(fDetailedCompare& w, int k)
{
    FlexGrid& grid = *w.CmpFg();
    const MemberRecord& member = Member(k);
    const bool channelMulticast = CurrentChannel.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast);
    const bool unitMulticast = CfgImage.IpMode == static_cast<std::uint8_t>(IpModeCode::Multicast);

    // The database's targets.
    if (!channelMulticast) {
        auto addMemberRow = [&](const MemberRecord& target) {
            const int r = AddTargetRow(grid);
            grid.setTextMatrix(r, 0, target.Name);
            grid.setTextMatrix(r, 2, IpToStr(target.HostIp, 1));
        };
        if (SendsToAllInChannel(CurrentChannel, member)) {
            for (int i = 1; i <= CurrentChannel.MemberCount; ++i)
                if (Member(i).Name != member.Name)
                    addMemberRow(Member(i));
        } else {
            for (int i = 1; i <= CurrentChannel.MemberCount; ++i) {
                if (Member(i).Name == CurrentChannel.CentralMember) {
                    addMemberRow(Member(i));
                    break;
                }
            }
        }
    }

    // The unit's targets, beside the database row of the same address. The image holds 96.
    if (grid.Rows() > 1 && !unitMulticast) {
        const int count = std::min<int>(CfgImage.TargetCount, CfgTargetSlots);
        for (int i = 0; i < count; ++i) {
            const QString s = IpToStr(CfgImage.TargetIps[static_cast<std::size_t>(i)], 1);
            const int rows = grid.Rows();
            bool found = false;
            for (int r = 1; r < rows && !found; ++r) {
                if (grid.TextMatrix(r, 2) == s) {
                    grid.setTextMatrix(r, 1, s);
                    found = true;
                }
            }
            if (found)
                continue;
            if (s == QLatin1String("EMPTY"))
                break;
            grid.setTextMatrix(AddTargetRow(grid), 1, s);
        }
    }

    if (channelMulticast && unitMulticast)
        w.Frame2()->hide();
}

// The member's values the unit is compared with.
constexpr MemberValues ComparedValues = UnitConfigValues | MemberValues{MemberValue::Mac};

bool UnitAgrees(const fDetailedCompare& w, int k)
{
    const MemberRecord& member = Member(k);
    // A value the member's LNS load could not read and nobody set is none the unit can agree with.
    if (!member.KnownValues().HasAll(ComparedValues))
        return false;
    if (CfgImage.HostIp != member.HostIp || CfgImage.HostMask != member.SubnetMask || CfgImage.Gateway != member.Gateway ||
        CfgImage.IpMode != CurrentChannel.IpMode || CfgImage.MulticastIp != CurrentChannel.MulticastIp ||
        CfgImage.Mac != member.Mac || CfgImage.MacRefresh != member.MacRefresh)
        return false;
    const FlexGrid& grid = *w.CmpFg();
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, 1) != grid.TextMatrix(r, 2))
            return false;
    return true;
}

// Fills the comparison window for member k from CfgImage and the channel data, then records the
// outcome in the member and shows the window.
void FillComparison(int k, const QString& product)
{
    ChannelView* view = CurrentView();
    MemberRecord& member = Member(k);
    fDetailedCompare& w = fDetailedCompare::instance();
    w.StartNewComparison();

    member.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::Unknown);
    w.LabelChannel()->setText(view ? view->ChannelComboText() : QString());
    ShowIpMode(w.LabelIPMode()[0], w.LabelMulticast()[0], CfgImage.IpMode, CfgImage.MulticastIp, true);
    ShowIpMode(w.LabelIPMode()[1], w.LabelMulticast()[1], CurrentChannel.IpMode, CurrentChannel.MulticastIp, false);
    w.LabelProductId()->setText(product);
    w.LabelHostIP()[0]->setText(IpToStr(CfgImage.HostIp, 1));
    w.LabelGateway()[0]->setText(IpToStr(CfgImage.Gateway, 1));
    w.LabelIpMask()[0]->setText(IpToStr(CfgImage.HostMask, 1));
    w.LabelName()->setText(member.Name);
    // The database column shows nothing for a value the member's LNS load could not read and
    // nobody set, as its grid row does.
    const MemberValues known = member.KnownValues();
    const auto database = [&known](QLabel* label, MemberValue v, const QString& text) {
        label->setText(known.Has(v) ? text : QString());
    };
    database(w.LabelMac()[1], MemberValue::Mac, MacToStr(member.Mac, 1));
    w.LabelMac()[0]->setText(MacToStr(CfgImage.Mac, 0));
    w.SetComparedMacs(CfgImage.Mac, known.Has(MemberValue::Mac) ? std::optional(member.Mac) : std::nullopt);
    database(w.LabelHostIP()[1], MemberValue::HostIp, IpToStr(member.HostIp, 1));
    database(w.LabelIpMask()[1], MemberValue::SubnetMask, IpToStr(member.SubnetMask, 1));
    database(w.LabelGateway()[1], MemberValue::Gateway, IpToStr(member.Gateway, 1));
    database(w.HeartBeat()[1], MemberValue::MacRefresh, HeartBeatText(member.MacRefresh));
    w.HeartBeat()[0]->setText(HeartBeatText(CfgImage.MacRefresh));

    const bool unitFactory =
        AtFactoryDefaults(CfgImage.Mac, CfgImage.HostIp, CfgImage.HostMask, CfgImage.MulticastIp, CfgImage.IpMode);
    ShowVerdict(w.FacDefault()[0], unitFactory);
    if (unitFactory)
        member.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::FactorySettings);
    ShowVerdict(w.FacDefault()[1], AtFactoryDefaults(member.Mac, member.HostIp, member.SubnetMask, CurrentChannel.MulticastIp,
                                                     CurrentChannel.IpMode));

    FillTargetList(w, k);
    const bool agrees = UnitAgrees(w, k);

    if (IsPlugInMode())
        w.LabelCommissioned()->setText(IsCommissioned(member.Device) ? QStringLiteral("Yes") : QStringLiteral("No"));

    // The member's stored state and the window's verdict picture.
    QString picture = PictureChannelOutOfSync;
    w.DetailedCompare = agrees;
    if (agrees) {
        if (member.DownLoaded != static_cast<std::int16_t>(SyncStatusCode::FactorySettings))
            member.DownLoaded = static_cast<std::int16_t>(SyncStatusCode::InSync);
        picture = PictureChannelInSync;
    }
    member.ValuesSet.Add(MemberValue::DownLoaded);  // the unit's state as the comparison found it
    w.LgSync()->setPixmap(SyncPicture(picture));
    w.LgSync()->setProperty("PictureFile", picture);
    member.RowBits |= RowBit::SyncPicture;

    SetMousePointer(MousePointer::Default);
    w.show();
    w.raise();
    if (view)
        view->RefreshChannelView(true);
    SetMousePointer(MousePointer::Default);
}

}  // namespace

// ---- the command -------------------------------------------------------------------------------

bool QueryUnitOverSerial(UnitConfigImage& /*image*/)
{
    fComm& link = fComm::Instance();
    return link.QueryHost() && link.QueryMac() && link.QueryTarget();
}

void RunViewDetails()
{
    if (!CurrentView())
        return;
    const int k = CurrentView()->MemberGridRow();
    if (k < 1 || k > CurrentChannel.MemberCount || !IsMemberSlot(k)) {
        Beep();  // no member under the grid's current row
        return;
    }
    const WindowWork work;  // its boxes and the serial exchange let events run
    const InspectedMember inspected{CurrentChannel.Name, k, Member(k).Name};
    SetMousePointer(MousePointer::Hourglass);
    QString product;

    if (IsPlugInMode()) {
        // Any LNS failure on the way, or while the window is filled, offers the serial road.
        const std::int16_t stored = Member(k).DownLoaded;
        try {
            const LnsOutcome outcome = ReadOverLns(Member(k), product);
            if (outcome == LnsOutcome::Ended || !inspected.Found())
                return;
            if (outcome == LnsOutcome::Read) {
                FillComparison(k, product);
                return;
            }
        } catch (const std::exception&) {
            Member(k).DownLoaded = stored;
            SetMousePointer(MousePointer::Default);
            if (!AskLnsError() || !inspected.Found())
                return;
            SetMousePointer(MousePointer::Hourglass);
        }
        product.clear();
        if (!ReadOverSerial(inspected.name, product) || !inspected.Found())
            return;
        try {
            FillComparison(k, product);
        } catch (const std::exception& e) {
            // A second failure: reported once, and View Details ends with the member as it was.
            Member(k).DownLoaded = stored;
            if (fDetailedCompare::isLoaded())
                fDetailedCompare::instance().hide();
            CloseSerialPort();
            SetMousePointer(MousePointer::Default);
            Beep();
            MsgBox(QStringLiteral("The details of ") + inspected.name + QStringLiteral(" could not be shown:\r\r") +
                       QString::fromStdString(e.what()),
                   MsgButtons::OK, QStringLiteral("LNS Error"));
        }
        return;
    }

    if (!ReadOverSerial(inspected.name, product) || !inspected.Found())
        return;
    FillComparison(k, product);
}
