#pragma once
// The member popup's commands that talk to a unit or open a device-link window for the grid's
// current member: Ping here; the download window has its own command (RunDownloadCommand).

class QWidget;

// Fills the ping window for member `memberIndex` (its name, the "From:" list, its host IP as the
// target) and shows it modally, owned by `owner`. A row that is no member only beeps.
void RunPingCommand(QWidget* owner, int memberIndex);
