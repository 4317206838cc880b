#pragma once
// The channel configuration as the LNS database keeps it in plug-in use: four keyed records of
// three text values each, one on the LNS channel and three on every member's application device.
//
//   "ORU_ETHER_CHANNEL"     global mask, multicast address, "<IP-mode index + 1>,<central site>"
//   "ORU_ETHER_PARAMETERS"  host IP, subnet mask, gateway (dotted with blanks)
//   "ORU_ETHER_MEMBER"      target rule, MAC (hex pairs), MAC refresh interval
//   "ORU_ETHER_CRC"         unit CRC, factory CRC (dotted), stored download state

#include "core/ChannelRecord.h"
#include "platform/lns/Lns.h"

#include <QString>
#include <QStringList>

#include <optional>

// The program ID of the Hov Ux unit: the devices that can be members.
inline const QString HovUnitProgramId = QStringLiteral("9FF00A0342070B15");

inline const QString ChannelRecordKey = QStringLiteral("ORU_ETHER_CHANNEL");
inline const QString ParametersRecordKey = QStringLiteral("ORU_ETHER_PARAMETERS");
inline const QString MemberRecordKey = QStringLiteral("ORU_ETHER_MEMBER");
inline const QString CrcRecordKey = QStringLiteral("ORU_ETHER_CRC");

// The values a channel record is created with.
inline const QString DefaultChannelMask = QStringLiteral("255.255.255.0");
inline const QString DefaultChannelMulticast = QStringLiteral("224.0.1.16");
inline const QString DefaultChannelModeAndCentral = QStringLiteral("0,<none>");

// The LNS objects the main window holds for the channel it edits: the channel, the device and
// configuration object of the last member or command, and the record used last.
struct LnsWorkingObjects {
    lns::Channel Channel;
    lns::AppDevice Device;
    lns::LonMarkObject ConfigObject;
    lns::Record Record;
};

// The MAC text of the unit's "nvoMacAddress": six decimal numbers joined by "."; empty when the
// text is no MAC.
std::optional<MacAddress> ParseUnitMac(const QString& text);

// CfgImage gets host IP 0.0.0.0, the channel's global mask and gateway 0.0.0.0, and the member's
// parameters record the same three in the dotted form with blanks. Throws LnsError.
void InitMemberIpDefaults(const lns::AppDevice& device, lns::Record& record);

// Fills member i of CurrentChannel (its Name and Device set by the caller, the rest a fresh
// slot) from the device's records, noting which values it could read, creating each record the
// device lacks with its defaults (a failure there is ignored).
// Throws LnsError when a record cannot be read or holds a value that is not a number or an
// address, or a number its field cannot hold; throws CrcLibraryError when the factory CRC of a
// MAC learnt from the unit cannot be computed.
void LoadLNSMember(int i, const lns::AppDevice& m_device, LnsWorkingObjects& held);

// Member i, read from a channel file, whose name is that of the LNS unit `device`: it becomes the
// unit's member as a load makes it (what the load cannot read stays unread), and the values the
// file gave are set over what was read, all but the MAC: the unit's MAC, and the CRCs made from
// it, which no file holds, are what LNS knows of the unit. Failures of the load are not thrown.
void LoadLNSMemberUnderFile(int i, const lns::AppDevice& m_device, LnsWorkingObjects& held);

// The channel record's three values, created with the defaults when the channel has none.
// Throws LnsError.
lns::Record ChannelRecordOf(const lns::Channel& channel);

// Writes member n's three device records (creating those the device lacks). A member read whole
// writes all nine values. A member whose records were read only in part is written only when a
// value of it was set since its load, and then only the values that were read or set; false when
// nothing was written for that reason. Throws LnsError.
bool SaveLNSMemberRecords(int n, LnsWorkingObjects& held);

// The words that name the units whose configuration properties a save or a download left as
// they are, since a value their configuration is built from was neither read from LNS records
// nor set since, or is the address of a central site that names no member; one line per unit
// (UnitPropertiesKeptLine).
QString UnitPropertiesKeptText(const QStringList& units);
// The line of member n's unit, whose configuration would take the unknown value of member
// `unknown` (MemberOfUnknownCfgValue): its name, and the member whose host address is missing
// when that is another one, or the central site that names no member.
QString UnitPropertiesKeptLine(int n, int unknown);

// After member m's records were saved: what it holds is what LNS holds, the baseline of the next
// changes (what was set counts as read; nothing is set).
void NoteLnsMemberSaved(MemberRecord& m);

// Writes the channel record's three values (creating the record when it is missing). Throws
// LnsError.
void SaveLNSChannelRecord(const lns::Channel& channel, const QString& mask, const QString& multicast,
                          const QString& modeAndCentral, LnsWorkingObjects& held);
