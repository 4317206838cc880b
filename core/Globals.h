#pragma once
// The program-wide state of Kestra_Fin: the one channel being edited, the program's start mode,
// and the flags and names that several parts of the program read and write. Each object lives
// for the whole run.

#include "core/CfgImage.h"
#include "core/ChannelRecord.h"

#include <QString>

#include <array>
#include <cstdint>

// The channel being edited.
extern ChannelRecord CurrentChannel;

// How the process was started: 0 by a user (stand-alone), any other value through COM by an LNS
// application (plug-in mode). Set once by the start-up code.
extern int AppStartMode;
inline bool IsPlugInMode() { return AppStartMode != 0; }

// Folder of the channel files, ending in a separator; the program's own folder until a project
// directory is chosen. A channel file is ProjectDir + Name + ".uxp".
extern QString ProjectDir;

extern bool ManufactureMode;  // started with "/manufacture"
extern bool EndOnRelease;     // end the program when the last plug-in object is released
extern bool FileLoading;      // a channel is being imported from a file: sync state is 2
extern bool ViewBusy;         // the painter or a channel load is running

// BitValue[i] = 2^i, for walking ChangeBits and RowBits.
extern std::array<std::uint8_t, 8> BitValue;

// COM port number of the serial link.
extern std::int16_t ComPortNumber;

// The one working configuration image.
extern UnitConfigImage CfgImage;

// Format names of the unit's configuration properties, filled from the device resources.
extern QString CpNameIpMode;
extern QString CpNameHostIp;
extern QString CpNameHostMask;
extern QString CpNameMulticastIp;
extern QString CpNameGateway;
extern QString CpNameType12;
extern QString CpNameType13;
extern QString CpNameCommand;
extern QString CpNameMacRefresh;
extern QString CpNameTargetList;
extern QString CpNameTargetCount;

inline const QString NoCentralMember = QStringLiteral("<none>");

// Resets the channel-wide values of CurrentChannel for a new or freshly opened channel: mask
// 255.255.255.0, Multicast mode, multicast 224.0.1.16, no central member, everything to repaint.
// The name and the members stay. The central-site combo of the view is disabled.
void SetNewChannelDefaults();
// The same values in a channel record of its own; no view is touched.
void SetNewChannelDefaults(ChannelRecord& channel);

// The record side of emptying the grid: every member slot becomes a fresh MemberRecord, so that
// nothing of a member that held a slot survives into the next one, and MemberCount becomes 0.
void ClearMemberTable();
void ClearMemberTable(ChannelRecord& channel);

// Member names are the keys of a channel's members. Two names are the same member's when they
// agree once the blanks around them are set aside, without regard to letter case: a name typed,
// loaded from a channel file or imported is compared so, and the central site is matched so.
bool SameMemberName(const QString& a, const QString& b);

// True when a member of `channel` other than member `exceptIndex` has this name (SameMemberName).
bool HoldsMemberName(const ChannelRecord& channel, const QString& name, int exceptIndex = 0);

// True when `index` names a member slot that may hold a member (1 to 96).
inline bool IsMemberSlot(int index) { return index >= 1 && index <= MaxMembers; }
