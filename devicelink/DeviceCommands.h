#pragma once
// The member popup's commands that talk to a unit or open a device-link window for the grid's
// current member: Soft Reboot, Pulse Router Service Pin, Wink and Ping. The first three reach the
// unit through the member's LNS device; the download window has its own command
// (RunDownloadCommand).

class QWidget;

// Writes "RestartIp" to the unit's command property, then waits three seconds while events run.
// A failed write has shown its message; a member without device or configuration object ends
// the command silently.
void RunSoftReboot(int memberIndex);
// Writes "1" to the unit's "nviPulseRtr": its router sends its service-pin message.
void RunPulseRouter(int memberIndex);
// Asks LNS to wink the unit.
void RunWink(int memberIndex);

// Fills the ping window for member `memberIndex` (its name; the "From:" list: the serial unit
// and, in plug-in mode, every commissioned unit of the network; its host IP as the target) and
// shows it modally, owned by `owner`. A row that is no member only beeps.
void RunPingCommand(QWidget* owner, int memberIndex);
