#include "devicelink/DeviceCommands.h"

#include "core/Globals.h"
#include "core/LnsGlobals.h"
#include "core/LnsValues.h"
#include "core/WindowWork.h"
#include "devicelink/fComPing.h"
#include "devicelink/fComm.h"
#include "platform/ui/Environment.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

constexpr std::int16_t RebootWaitMs = 3000;

bool IsMember(int memberIndex)
{
    return memberIndex >= 1 && memberIndex <= CurrentChannel.MemberCount && IsMemberSlot(memberIndex);
}

// The member's LNS device; nothing for a row that is no member or a member without one.
lns::AppDevice DeviceOf(int memberIndex)
{
    return IsMember(memberIndex) ? CurrentChannel.Members[static_cast<std::size_t>(memberIndex)].Device : lns::AppDevice{};
}

void NotResponding()
{
    Beep();
    MsgBox(fComPing::LnsFailureText, MsgButtons::OK, fComPing::LnsFailureTitle);
    SetMousePointer(MousePointer::Default);
}

}  // namespace

void RunSoftReboot(int memberIndex)
{
    const lns::LonMarkObject config = FindConfigLonMarkObject(DeviceOf(memberIndex));
    if (config.IsNothing())
        return;
    if (!WriteCpValue(config, CpNameCommand, QStringLiteral("RestartIp"), false))
        return;
    // The unit restarts its IP side; give it the time before anything else talks to it. The wait
    // lets events run: it is the window's work.
    const WindowWork work;
    fComm::Instance().delay(RebootWaitMs);
}

void RunPulseRouter(int memberIndex)
{
    try {
        const lns::AppDevice device = DeviceOf(memberIndex);
        if (device.IsNothing()) {
            NotResponding();
            return;
        }
        device.MainInterface().NetworkVariables().Item(QStringLiteral("nviPulseRtr")).SetValue(QStringLiteral("1"));
    } catch (const std::exception&) {
        NotResponding();
    }
}

void RunWink(int memberIndex)
{
    try {
        lns::AppDevice device = DeviceOf(memberIndex);
        if (device.IsNothing()) {
            NotResponding();
            return;
        }
        device.Wink();
    } catch (const std::exception&) {
        NotResponding();
    }
}

void RunPingCommand(QWidget* owner, int memberIndex)
{
    if (!IsMember(memberIndex)) {
        Beep();  // no current member
        return;
    }
    const WindowWork work;  // the ping window's waits let events run
    const MemberRecord& member = CurrentChannel.Members[static_cast<std::size_t>(memberIndex)];
    fComPing ping(owner, memberIndex);
    ping.Frame1()->setTitle(QStringLiteral("Ping ") + member.Name);
    QComboBox* from = ping.MemberCombo();
    from->addItem(fComPing::SerialEntry);
    from->setCurrentIndex(0);
    if (IsPlugInMode() && !ChannelLns.Network.IsNothing()) {
        // Every commissioned unit of the channel's network can ping, whatever channel it is on;
        // the member's own unit is chosen when it is one of them.
        bool chosen = false;
        try {
            const lns::Collection<lns::Channel> channels = ChannelLns.Network.Channels();
            const int channelCount = channels.Count();
            for (int c = 1; c <= channelCount; ++c) {
                const lns::Collection<lns::AppDevice> devices = channels.Item(c).AppDevices();
                const int deviceCount = devices.Count();
                for (int d = 1; d <= deviceCount; ++d) {
                    const lns::AppDevice device = devices.Item(d);
                    if (device.ProgramId() != fComPing::UnitProgramId || !IsCommissioned(device))
                        continue;
                    const QString name = device.Name();
                    from->addItem(name);
                    if (!chosen && name == member.Name) {
                        from->setCurrentIndex(from->count() - 1);
                        chosen = true;
                    }
                }
            }
        } catch (const std::exception&) {
            // The units listed so far are offered; the serial unit always is.
        }
    }
    for (int k = 0; k < 4; ++k)
        ping.TextTarget(k)->setText(QString::number(member.HostIp.b[static_cast<std::size_t>(k)]));
    ExecModal(ping);
}
