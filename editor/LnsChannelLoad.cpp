// Plug-in mode of the main window: the three entry points of a "Configure" request, the load of
// an LNS channel into the window (channel list, refusals, records, router map, central site,
// synchronization states) and the save of the channel into the LNS database.

#include "editor/fMainAlone.h"

#include "ui_fMainAlone.h"

#include "core/Addresses.h"
#include "core/CfgImage.h"
#include "core/Globals.h"
#include "core/LnsValues.h"
#include "core/WindowWork.h"
#include "devicelink/RouterMap.h"
#include "devicelink/fDownload.h"
#include "editor/ChannelViewPainter.h"
#include "editor/fStatus.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FlexGrid.h"
#include "platform/ui/MsgBox.h"

#include <QComboBox>

#include <vector>

namespace {

const QString Cr = QStringLiteral("\r");

bool IsHovUnit(const lns::AppDevice& device)
{
    try {
        return device.ProgramId() == HovUnitProgramId;
    } catch (const lns::LnsError&) {
        return false;
    }
}

QString NameOf(const lns::Channel& channel)
{
    try {
        return channel.Name();
    } catch (const lns::LnsError&) {
        return {};
    }
}

// The channel of the system's network interface: the root of the LNS topology.
lns::Channel RootChannel(const lns::System& system)
{
    try {
        return system.NetworkInterfaceDevice().OwnChannel();
    } catch (const lns::LnsError&) {
        return {};
    }
}

// The channels of the network that hold at least one Hov unit, in network order.
QStringList ChannelsWithUnits(const lns::Network& network)
{
    try {
        return network.ChannelsHoldingProgram(HovUnitProgramId);
    } catch (const lns::LnsError&) {
        return {};
    }
}

// The Hov units of a channel a load makes members: the first MaxMembers in channel order.
std::vector<RouterMapUnit> MemberUnits(const lns::Channel& channel)
{
    std::vector<RouterMapUnit> units;
    try {
        const auto devices = channel.AppDevices();
        const int count = devices.Count();
        for (int d = 1; d <= count && static_cast<int>(units.size()) < MaxMembers; ++d) {
            try {
                const lns::AppDevice device = devices.Item(d);
                if (IsHovUnit(device))
                    units.push_back({device.Name(), device});
            } catch (const lns::LnsError&) {
            }
        }
    } catch (const lns::LnsError&) {
    }
    return units;
}

// The boxes of the first two refusals of a channel.
const QString NotEthernetTitle = QStringLiteral("Cannot load channel");
QString NotEthernetText(const QString& name)
{
    return name + QStringLiteral(" is not an ethernet Channel");
}

const QString RootChannelTitle = QStringLiteral("Invalid Channel");
QString RootChannelText(const QString& name)
{
    return name + QStringLiteral(" Is the NIS root channel.") + Cr + Cr
        + QStringLiteral("Hov devices may not be attached to the root channel.") + Cr + Cr
        + QStringLiteral("Only the Router portion of a Hov may be attached to the root channel.");
}

// The channel of the network with exactly this name; nothing when there is none.
lns::Channel FindNetworkChannel(const lns::Network& network, const QString& name)
{
    try {
        return network.Channels().Item(name);
    } catch (const lns::LnsError&) {
        return {};
    }
}

}  // namespace

// ---- the entry points ------------------------------------------------------------------------

// A command's object was found in the network open now: the channel it loads belongs to that one.
void fMainAlone::ProcessChannelCommand(const lns::Channel& TheChannel, int /*Commandid*/)
{
    LoadLnsChannel(TheChannel, {LnsNetwork, LnsSystem});
}

// A channel LNS cannot give is no success: the error goes back to the LNS application.
void fMainAlone::ProcessDeviceCommand(const lns::AppDevice& TheDevice, int /*Commandid*/)
{
    LoadLnsChannel(TheDevice.OwnChannel(), {LnsNetwork, LnsSystem});
}

void fMainAlone::ProcessLonMarkObjectCommand(const lns::LonMarkObject& TheLMObject, int /*Commandid*/)
{
    lns_.ConfigObject = TheLMObject;
    lns_.Device = TheLMObject.OwnerDevice();
    LoadLnsChannel(lns_.Device.OwnChannel(), {LnsNetwork, LnsSystem});
}

// ---- the channel load ---------------------------------------------------------------------------

// The channel list is that of the network the shown channel came from.
void fMainAlone::LoadLnsChannelNamed(const QString& name)
{
    const LnsNetworkAndSystem from = ChannelLns;
    const lns::Channel channel = FindNetworkChannel(from.Network, name);
    if (channel.IsNothing())
        return;
    LoadLnsChannel(channel, from);
}

// A refused load leaves the window holding no channel: neither the one shown before, whose
// values would be written into the refused one's network, nor what was read of the refused one.
// Without a name a save finds nothing to write, no save question comes and Export refuses. The
// channel list stays, in the network it was read from (ChannelLns), for the user to pick from.
void fMainAlone::HoldNoChannel()
{
    ChannelRecord& ch = CurrentChannel;
    ::ClearGrid(*this);
    ch.Name.clear();
    SetNewChannelDefaults();
    ch.Changed = 0;
    ClearCentralCombo();
    AddCentralComboItem(NoCentralMember);
    lns_ = LnsWorkingObjects{};
    // The channel list names no channel: none is held, and Reload has none to read again.
    const QSignalBlocker quiet(ui->ComboCChannel);
    ui->ComboCChannel->setCurrentIndex(-1);
}

// The boxes show the values of a channel without a name once the load has ended.
void fMainAlone::EndRefusedLoad()
{
    EndOnRelease = true;
    ViewBusy = false;
    ::RefreshChannelView(*this, true);
}

void fMainAlone::RefuseLnsChannel(const QString& text, const QString& title)
{
    HoldNoChannel();  // before the box, whose wait lets events in
    Beep();
    MsgBox(text, MsgButtons::OK, title, MsgIcon::None, 1, this);
    EndRefusedLoad();
}

bool fMainAlone::RefuseImportedLnsChannel(const lns::Channel& channel, const LnsNetworkAndSystem& from)
{
    const lns::ReadTransaction reading(channel);
    const QString name = NameOf(channel);
    const QStringList channels = ChannelsWithUnits(from.Network);
    // A refused channel leaves the list of the network's channels to pick from, as its load does.
    const auto showChannelList = [&] {
        const QSignalBlocker quiet(ui->ComboCChannel);
        ui->ComboCChannel->clear();
        ui->ComboCChannel->addItems(channels);
    };
    if (!channels.contains(name)) {
        lns::EndReadTransaction(channel);
        showChannelList();
        RefuseLnsChannel(NotEthernetText(name), NotEthernetTitle);
        return true;
    }
    const lns::Channel root = RootChannel(from.System);
    if (!root.IsNothing() && NameOf(root) == name) {
        lns::EndReadTransaction(channel);
        showChannelList();
        RefuseLnsChannel(RootChannelText(name), RootChannelTitle);
        return true;
    }
    // The units the channel's members become, whichever the file lists: a member of the file
    // without a unit is dropped or ends the import, a unit the file lacks joins.
    const std::vector<RouterMapUnit> units = MemberUnits(channel);
    ShowStatusWindow(true);
    try {
        BuildRouterMap(root, from.System, units);
    } catch (const lns::LnsError&) {
    }
    lns::EndReadTransaction(channel);  // a router leading elsewhere is told in a box
    // The router check names the channel of the window, which is the file's, of this name.
    for (std::size_t n = 0; RouterMapCount > 0 && n < units.size(); ++n) {
        if (!fDownload::ChannelMatchRtr(units[n].Name)) {
            ShowStatusWindow(false);
            showChannelList();
            HoldNoChannel();
            EndRefusedLoad();
            return true;
        }
    }
    ShowStatusWindow(false);
    return false;
}

void fMainAlone::ShowStatusWindow(bool shown)
{
    if (shown) {
        if (!status_)
            status_ = new fStatus(this);
        status_->show();
    } else if (status_) {
        status_->hide();
    }
    DoEvents();
}

void fMainAlone::LoadLnsChannel(const lns::Channel& channel, const LnsNetworkAndSystem& network)
{
    // Held before anything below can let events run.
    const LnsNetworkAndSystem from = network;
    // An edit still open in a cell belongs to the channel shown now: it goes into its member (or
    // is dropped) before the member table is replaced, not into the channel loaded next. An entry
    // begun in a channel-wide address box ends with it: what was typed there is dropped.
    CloseCellEditor();
    EndChannelWideEntries();
    const WindowWork work;  // the load's boxes and router waits let events run
    ChannelRecord& ch = CurrentChannel;
    // The load's reads share one snapshot of the network; what it writes commits at once. The
    // snapshot ends before every box, so that no one else's checkpoint of the network waits on
    // the user; the next read begins another.
    const lns::ReadTransaction reading(channel);
    const QString name = NameOf(channel);
    // From here on the window's channel is the one loaded, in its network.
    ChannelLns = from;

    // 1. The window empties; the central-site list starts again from "<none>".
    ViewBusy = true;
    EndOnRelease = false;
    ch.Changed = 0;
    {
        const QSignalBlocker quiet(ui->ComboCChannel);
        ui->ComboCChannel->clear();
    }
    ::ClearGrid(*this);
    ClearCentralCombo();
    AddCentralComboItem(NoCentralMember);

    // 2. and 3. The channels that hold units; the requested one must be among them.
    const QStringList channels = ChannelsWithUnits(from.Network);
    {
        const QSignalBlocker quiet(ui->ComboCChannel);
        ui->ComboCChannel->addItems(channels);
    }
    if (!channels.contains(name)) {
        lns::EndReadTransaction(channel);
        RefuseLnsChannel(NotEthernetText(name), NotEthernetTitle);
        return;
    }

    // 4. and 5. The root channel of the topology carries only the units' routers.
    {
        const QSignalBlocker quiet(ui->ComboCChannel);
        ui->ComboCChannel->setCurrentIndex(channels.indexOf(name));
    }
    ch.Name = name;
    const lns::Channel root = RootChannel(from.System);
    if (!root.IsNothing() && NameOf(root) == name) {
        lns::EndReadTransaction(channel);
        RefuseLnsChannel(RootChannelText(name), RootChannelTitle);
        return;
    }

    // 6. to 8. The channel record, created with its defaults when the channel has none.
    lns_.Channel = channel;
    ch.MemberCount = 0;
    // A record that cannot be read leaves the channel with the values a record is created with,
    // never with the previous channel's.
    QString mask = DefaultChannelMask;
    QString multicast = DefaultChannelMulticast;
    QString modeAndCentral = DefaultChannelModeAndCentral;
    try {
        const lns::Record record = ChannelRecordOf(channel);
        lns_.Record = record;
        mask = record.Value(1);
        multicast = record.Value(2);
        modeAndCentral = record.Value(3);
    } catch (const lns::LnsError&) {
        lns_.Record = {};
    }
    ui->IpSubBox->setProperty("IpValue", mask);
    ch.GlobalIpMask = ParseIp(mask).value_or(IpAddress{});
    ch.MulticastIp = ParseIp(multicast).value_or(IpAddress{});
    ui->IpMulticastBox->setProperty("IpValue", IpToStr(ch.MulticastIp, 0));
    {
        const QSignalBlocker quiet(ui->ComboIPMode);
        ui->ComboIPMode->setCurrentIndex(modeAndCentral.left(1).toInt() - 1);
    }
    {
        const QSignalBlocker quiet(ui->ComboIPCentral);
        ui->ComboIPCentral->setEditText(modeAndCentral.mid(2));
    }
    ch.CentralMember = modeAndCentral.mid(2);  // the new members' target rule follows it

    // 9.
    try {
        LoadCpFormatNames(from.System);
    } catch (const lns::LnsError&) {
    }

    // 10. The Hov units of the channel, at most as many as a channel holds members.
    int leftOut = 0;
    try {
        const auto devices = channel.AppDevices();
        const int count = devices.Count();
        for (int d = 1; d <= count; ++d) {
            try {
                const lns::AppDevice device = devices.Item(d);
                if (!IsHovUnit(device))
                    continue;
                if (ch.MemberCount >= MaxMembers) {
                    ++leftOut;
                    continue;
                }
                const int n = ch.MemberCount + 1;
                MemberRecord& m = ch.Members[static_cast<std::size_t>(n)];
                m.Name = device.Name();
                m.Device = device;
                ch.MemberCount = static_cast<std::int16_t>(n);
                AddCentralComboItem(m.Name);
                LoadLNSMember(n, device);
            } catch (const lns::LnsError&) {
            } catch (const CrcLibraryError&) {
            }
        }
    } catch (const lns::LnsError&) {
    }
    if (leftOut > 0) {
        lns::EndReadTransaction(channel);
        Beep();
        MsgBox(QStringLiteral("Channel ") + name + QStringLiteral(" holds more Hov units than a channel can have members (%1).")
                       .arg(MaxMembers)
                   + Cr + Cr + QStringLiteral("%1 unit(s) beyond the first %2 were left out.").arg(leftOut).arg(MaxMembers),
               MsgButtons::OK, QStringLiteral("Too many units"), MsgIcon::None, 1, this);
    }

    // 11. to 14. The topology around the root channel; each member's router must touch it.
    ShowStatusWindow(true);
    try {
        BuildRouterMap(root, from.System);
    } catch (const lns::LnsError&) {
    }
    if (RouterMapCount > 0) {
        lns::EndReadTransaction(channel);  // a router leading elsewhere is told in a box
        for (int n = 1; n <= ch.MemberCount; ++n) {
            if (!fDownload::ChannelMatchRtr(ch.Members[static_cast<std::size_t>(n)].Name)) {
                ShowStatusWindow(false);
                HoldNoChannel();
                EndRefusedLoad();
                return;
            }
        }
    }
    ShowStatusWindow(false);

    // 15. When a router leads into the channel, only the unit holding it can be the central site.
    const std::int16_t r = FindMappedRouterForChannel();
    if (r >= 0) {
        const QString remembered = ui->ComboIPCentral->currentText();
        const QString unit = RouterMap[static_cast<std::size_t>(r)].UnitName;
        ClearCentralCombo();
        AddCentralComboItem(NoCentralMember);
        AddCentralComboItem(unit);
        const QSignalBlocker quiet(ui->ComboIPCentral);
        ui->ComboIPCentral->setCurrentIndex(unit == remembered ? 1 : 0);
    }

    // 16.
    for (int n = 1; n <= ch.MemberCount; ++n) {
        MemberRecord& m = ch.Members[static_cast<std::size_t>(n)];
        try {
            m.SyncStatus = GetMemberSyncStatus(n, true);
        } catch (const CrcLibraryError&) {
        }
        m.RowBits = RowBit::WholeRow;
    }

    // 17. The IP mode as the combo shows it.
    if (ui->ComboIPMode->currentIndex() == 0) {
        ch.IpMode = static_cast<std::uint8_t>(IpModeCode::UnicastReplicated);
        SetCentralComboEnabled(true);
    } else {
        ch.IpMode = static_cast<std::uint8_t>(IpModeCode::Multicast);
        SelectFirstCentralComboItem();
        SetCentralComboEnabled(false);
    }
    ch.CentralMember = ui->ComboIPCentral->currentText();

    // 18. to 20.
    ui->fg->hide();
    ch.Changed = 0;
    ViewBusy = false;
    ch.ChangeBits = ChangeBit::Name | ChangeBit::AllChannelWide;
    ::RefreshChannelView(*this, true);
    for (int n = 1; n <= ch.MemberCount; ++n) {
        MemberRecord& m = ch.Members[static_cast<std::size_t>(n)];
        // What the repaint applied of the channel's rules belongs to the load, not to a user's
        // change.
        m.ValuesSet = {};
        try {
            m.ExpectedCrc = GetMemberCfgCrc(n);
        } catch (const CrcLibraryError&) {
        }
    }
    ui->fg->show();
    FitGridRowsToHostBox();
}

void fMainAlone::LoadLNSMember(int i, const lns::AppDevice& m_device)
{
    ::LoadLNSMember(i, m_device, lns_);
}

// ---- the save -----------------------------------------------------------------------------------

bool fMainAlone::SaveLNSDatabase()
{
    const WindowWork work;  // its box lets events run
    ChannelRecord& ch = CurrentChannel;
    // A window that holds no channel (none loaded yet, or its load refused) has nothing to save.
    if (ch.Name.isEmpty())
        return true;
    // What LNS did not store: records of the channel and its members, and the configuration
    // properties of units not commissioned; each told as what it is.
    QStringList recordsFailed;
    QStringList propertiesFailed;
    // The channel is saved into the network it was loaded from, whichever is open now.
    LnsNetworkAndSystem into = ChannelLns;
    // The save's reads share one read transaction; every record written commits at once.
    const lns::ReadTransaction reading(into.Network);

    int oldSetting = 0;
    bool settingSet = false;
    try {
        oldSetting = into.System.SaveSetting();
        into.System.SetSaveSetting(1);
        settingSet = true;
    } catch (const lns::LnsError&) {
    }
    SetMousePointer(MousePointer::Hourglass);

    const lns::Channel channel = FindNetworkChannel(into.Network, ch.Name);
    try {
        if (channel.IsNothing())
            throw lns::LnsError(static_cast<int>(lns::ErrorNumber::NotFound), ch.Name);
        lns_.Channel = channel;
        SaveLNSChannelRecord(channel, ui->IpSubBox->property("IpValue").toString(),
                             ui->IpMulticastBox->property("IpValue").toString(),
                             QString::number(ui->ComboIPMode->currentIndex() + 1) + QLatin1Char(',')
                                 + ui->ComboIPCentral->currentText(),
                             lns_);
    } catch (const lns::LnsError&) {
        recordsFailed << QStringLiteral("Channel '") + ch.Name + QLatin1Char('\'');
    }

    QStringList propertiesKept;
    for (int n = 1; n <= std::min<int>(ch.MemberCount, MaxMembers); ++n) {
        MemberRecord& m = ch.Members[static_cast<std::size_t>(n)];
        bool recordsSaved = false;
        try {
            if (!SaveLNSMemberRecords(n, lns_))
                continue;  // read in part and unchanged: its records and its unit stay as they are
            recordsSaved = true;
        } catch (const lns::LnsError&) {
            recordsFailed << QStringLiteral("Member '") + m.Name + QLatin1Char('\'');
        }
        // A unit not commissioned yet gets its configuration when it is; its properties hold it.
        // A configuration built on a value nobody read, its own or a target's host, would hold
        // the fresh slot's zeros. Properties LNS does not store fail the save as records do: the
        // unit would be given the old configuration when it is commissioned.
        bool propertiesSaved = true;
        try {
            if (!m.Device.Commissioned()) {
                if (const int unknown = MemberOfUnknownCfgValue(n)) {
                    propertiesKept << UnitPropertiesKeptLine(n, unknown);
                } else {
                    propertiesSaved = false;  // until LNS has stored them
                    BuildMemberCfgImage(n);
                    propertiesSaved = WriteLnsConfig(m.Device, true);
                }
            }
        } catch (const lns::LnsError&) {
        }
        if (!propertiesSaved && recordsSaved)
            propertiesFailed << QStringLiteral("Member '") + m.Name + QLatin1Char('\'');
        // What was set stays set until its unit's properties hold it too, so that the next save
        // writes them again.
        if (recordsSaved && propertiesSaved)
            NoteLnsMemberSaved(m);
    }

    SetMousePointer(MousePointer::Default);
    if (settingSet) {
        try {
            into.System.SetSaveSetting(oldSetting);
        } catch (const lns::LnsError&) {
        }
    }
    if (!propertiesKept.isEmpty()) {
        lns::EndReadTransaction(into.Network);
        MsgBox(UnitPropertiesKeptText(propertiesKept), MsgButtons::OK, QStringLiteral("Save"), MsgIcon::Information, 1, this);
    }
    if (!recordsFailed.isEmpty() || !propertiesFailed.isEmpty()) {
        lns::EndReadTransaction(into.Network);
        QString text;
        if (!recordsFailed.isEmpty())
            text += QStringLiteral("The LNS database did not store the records of:") + Cr + recordsFailed.join(Cr) + Cr + Cr;
        if (!propertiesFailed.isEmpty())
            text += QStringLiteral("The LNS database did not store the configuration properties of:") + Cr
                + propertiesFailed.join(Cr) + Cr + Cr;
        Beep();
        MsgBox(text
                   + (endingSave_ ? QStringLiteral("Everything else was saved; the program ends and these changes are lost.")
                                  : QStringLiteral("Everything else was saved; the channel keeps its unsaved changes.")),
               MsgButtons::OK, QStringLiteral("Can Not Save"), MsgIcon::None, 1, this);
        return false;
    }
    ch.Changed = 0;
    return true;
}
