#pragma once
// Reading and writing a Hov Ux unit's values over LNS: the value text of a network variable,
// the unit's configuration LonMark object (type 24206), the format names of its configuration
// properties as the device template lists them, and one configuration property read or written
// as text. A failed read gives the text "Error", which the address parsers read as zeros.

#include "platform/lns/Lns.h"

#include <QString>

// The LonMark object type that holds a unit's configuration properties.
inline constexpr int ConfigLonMarkType = 24206;

// The device's commissioned flag; false for nothing and when the flag cannot be read.
bool IsCommissioned(const lns::AppDevice& device);
// The same for a caller that must tell a unit that is not commissioned from one LNS cannot tell
// about: false for nothing; throws lns::LnsError when the flag cannot be read.
bool ReadCommissioned(const lns::AppDevice& device);

// The value text of the device's network variable `name` (its main interface's variables, by
// name); "Error" when it cannot be found or read. Never throws.
QString ReadNvValue(const lns::AppDevice& device, const QString& name);

// The first LonMark object of the device's main interface whose type is 24206; nothing when
// there is none or the interface cannot be read.
lns::LonMarkObject FindConfigLonMarkObject(const lns::AppDevice& device);

// Fills the eleven configuration-property format names (CpName..., core/Globals.h) from the
// device template of the unit's program ID in the system's template library. Changes
// nothing when the template has no configuration object. Throws lns::LnsError when the
// template cannot be found.
void LoadCpFormatNames(const lns::System& system);

// The format name of the first configuration property of `object` whose type index is
// `typeIndex`; "" when none is.
QString FindCpFormatName(const lns::LonMarkObject& object, int typeIndex);

// Sets the configuration property named `formatName` of `object` to `value`. An empty name
// returns false at once. A failure beeps, shows "Property error" (propertyError set) or
// "Communications error" and returns false.
bool WriteCpValue(const lns::LonMarkObject& object, const QString& formatName, const QString& value,
                  bool propertyError);

// The value text of the configuration property `formatName` of `object`; "Error" when it cannot
// be read. Never throws.
QString ReadCpValue(const lns::LonMarkObject& object, const QString& formatName);
