#include "devicelink/DeviceCommands.h"

#include "core/Globals.h"
#include "devicelink/fComPing.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/MsgBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

bool IsMember(int memberIndex)
{
    return memberIndex >= 1 && memberIndex <= CurrentChannel.MemberCount && IsMemberSlot(memberIndex);
}

}  // namespace

void RunPingCommand(QWidget* owner, int memberIndex)
{
    if (!IsMember(memberIndex)) {
        Beep();  // no current member
        return;
    }
    const MemberRecord& member = CurrentChannel.Members[static_cast<std::size_t>(memberIndex)];
    fComPing ping(owner, memberIndex);
    ping.Frame1()->setTitle(QStringLiteral("Ping ") + member.Name);
    ping.MemberCombo()->addItem(fComPing::SerialEntry);
    ping.MemberCombo()->setCurrentIndex(0);
    for (int k = 0; k < 4; ++k)
        ping.TextTarget(k)->setText(QString::number(member.HostIp.b[static_cast<std::size_t>(k)]));
    ExecModal(ping);
}
