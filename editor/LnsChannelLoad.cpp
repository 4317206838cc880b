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
lns::Channel RootChannel()
{
    try {
        return LnsSystem.NetworkInterfaceDevice().OwnChannel();
    } catch (const lns::LnsError&) {
        return {};
    }
}

// The channels of the open network that hold at least one Hov unit, in network order.
QStringList ChannelsWithUnits()
{
    try {
        return LnsNetwork.ChannelsHoldingProgram(HovUnitProgramId);
    } catch (const lns::LnsError&) {
        return {};
    }
}

// The channel of the open network with exactly this name; nothing when there is none.
lns::Channel FindNetworkChannel(const QString& name)
{
    try {
        return LnsNetwork.Channels().Item(name);
    } catch (const lns::LnsError&) {
        return {};
    }
}

}  // namespace

// ---- the entry points ------------------------------------------------------------------------

void fMainAlone::ProcessChannelCommand(const lns::Channel& TheChannel, int /*Commandid*/)
{
    LoadLnsChannel(TheChannel);
}

// A channel LNS cannot give is no success: the error goes back to the LNS application.
void fMainAlone::ProcessDeviceCommand(const lns::AppDevice& TheDevice, int /*Commandid*/)
{
    LoadLnsChannel(TheDevice.OwnChannel());
}

void fMainAlone::ProcessLonMarkObjectCommand(const lns::LonMarkObject& TheLMObject, int /*Commandid*/)
{
    lns_.ConfigObject = TheLMObject;
    lns_.Device = TheLMObject.OwnerDevice();
    LoadLnsChannel(lns_.Device.OwnChannel());
}

// ---- the channel load ---------------------------------------------------------------------------

void fMainAlone::LoadLnsChannelNamed(const QString& name)
{
    const lns::Channel channel = FindNetworkChannel(name);
    if (channel.IsNothing())
        return;
    LoadLnsChannel(channel);
}

void fMainAlone::RefuseLnsChannel(const QString& text, const QString& title)
{
    Beep();
    MsgBox(text, MsgButtons::OK, title, MsgIcon::None, 1, this);
    EndOnRelease = true;
    ViewBusy = false;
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

void fMainAlone::LoadLnsChannel(const lns::Channel& channel)
{
    // An edit still open in a cell belongs to the channel shown now: it goes into its member (or
    // is dropped) before the member table is replaced, not into the channel loaded next.
    CloseCellEditor();
    const WindowWork work;  // the load's boxes and router waits let events run
    ChannelRecord& ch = CurrentChannel;
    // The load's reads share one snapshot of the network; what it writes commits at once. The
    // snapshot ends before every box, so that no one else's checkpoint of the network waits on
    // the user; the next read begins another.
    const lns::ReadTransaction reading(channel);
    const QString name = NameOf(channel);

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
    const QStringList channels = ChannelsWithUnits();
    {
        const QSignalBlocker quiet(ui->ComboCChannel);
        ui->ComboCChannel->addItems(channels);
    }
    if (!channels.contains(name)) {
        lns::EndReadTransaction(channel);
        RefuseLnsChannel(name + QStringLiteral(" is not an ethernet Channel"), QStringLiteral("Cannot load channel"));
        return;
    }

    // 4. and 5. The root channel of the topology carries only the units' routers.
    {
        const QSignalBlocker quiet(ui->ComboCChannel);
        ui->ComboCChannel->setCurrentIndex(channels.indexOf(name));
    }
    ch.Name = name;
    const lns::Channel root = RootChannel();
    if (!root.IsNothing() && NameOf(root) == name) {
        lns::EndReadTransaction(channel);
        RefuseLnsChannel(name + QStringLiteral(" Is the NIS root channel.") + Cr + Cr
                             + QStringLiteral("Hov devices may not be attached to the root channel.") + Cr + Cr
                             + QStringLiteral("Only the Router portion of a Hov may be attached to the root channel."),
                         QStringLiteral("Invalid Channel"));
        return;
    }

    // 6. to 8. The channel record, created with its defaults when the channel has none.
    lns_.Channel = channel;
    ch.MemberCount = 0;
    try {
        const lns::Record record = ChannelRecordOf(channel);
        lns_.Record = record;
        const QString mask = record.Value(1);
        const QString modeAndCentral = record.Value(3);
        ui->IpSubBox->setProperty("IpValue", mask);
        ch.GlobalIpMask = ParseIp(mask).value_or(IpAddress{});
        ch.MulticastIp = ParseIp(record.Value(2)).value_or(IpAddress{});
        ui->IpMulticastBox->setProperty("IpValue", IpToStr(ch.MulticastIp, 0));
        {
            const QSignalBlocker quiet(ui->ComboIPMode);
            ui->ComboIPMode->setCurrentIndex(modeAndCentral.left(1).toInt() - 1);
        }
        const QSignalBlocker quiet(ui->ComboIPCentral);
        ui->ComboIPCentral->setEditText(modeAndCentral.mid(2));
        ch.CentralMember = modeAndCentral.mid(2);  // the new members' target rule follows it
    } catch (const lns::LnsError&) {
    }

    // 9.
    try {
        LoadCpFormatNames();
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
        BuildRouterMap(root);
    } catch (const lns::LnsError&) {
    }
    if (RouterMapCount > 0) {
        lns::EndReadTransaction(channel);  // a router leading elsewhere is told in a box
        for (int n = 1; n <= ch.MemberCount; ++n) {
            if (!fDownload::ChannelMatchRtr(ch.Members[static_cast<std::size_t>(n)].Name)) {
                ShowStatusWindow(false);
                ch.Changed = 0;
                EndOnRelease = true;
                ViewBusy = false;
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
    QStringList failed;
    // The save's reads share one read transaction; every record written commits at once.
    const lns::ReadTransaction reading(LnsNetwork);

    int oldSetting = 0;
    bool settingSet = false;
    try {
        oldSetting = LnsSystem.SaveSetting();
        LnsSystem.SetSaveSetting(1);
        settingSet = true;
    } catch (const lns::LnsError&) {
    }
    SetMousePointer(MousePointer::Hourglass);

    const lns::Channel channel = FindNetworkChannel(ch.Name);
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
        failed << QStringLiteral("Channel '") + ch.Name + QLatin1Char('\'');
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
            failed << QStringLiteral("Member '") + m.Name + QLatin1Char('\'');
        }
        // A unit not commissioned yet gets its configuration when it is; its properties hold it.
        // A configuration built on values its load could not read would be the fresh slot's.
        try {
            if (!m.Device.Commissioned()) {
                if (m.ConfigKnown()) {
                    BuildMemberCfgImage(n);
                    WriteLnsConfig(m.Device, true);
                } else {
                    propertiesKept << m.Name;
                }
            }
        } catch (const lns::LnsError&) {
        }
        if (recordsSaved)
            NoteLnsMemberSaved(m);
    }

    SetMousePointer(MousePointer::Default);
    if (settingSet) {
        try {
            LnsSystem.SetSaveSetting(oldSetting);
        } catch (const lns::LnsError&) {
        }
    }
    if (!propertiesKept.isEmpty()) {
        lns::EndReadTransaction(LnsNetwork);
        MsgBox(UnitPropertiesKeptText(propertiesKept), MsgButtons::OK, QStringLiteral("Save"), MsgIcon::Information, 1, this);
    }
    if (!failed.isEmpty()) {
        lns::EndReadTransaction(LnsNetwork);
        Beep();
        MsgBox(QStringLiteral("The LNS database did not store the records of:") + Cr + failed.join(Cr) + Cr + Cr
                   + (endingSave_ ? QStringLiteral("Everything else was saved; the program ends and these changes are lost.")
                                  : QStringLiteral("Everything else was saved; the channel keeps its unsaved changes.")),
               MsgButtons::OK, QStringLiteral("Can Not Save"), MsgIcon::None, 1, this);
        return false;
    }
    ch.Changed = 0;
    return true;
}
