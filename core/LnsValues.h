#pragma once
// Reading and writing a Hov Ux unit's values over LNS: its network variables, its configuration
// LonMark object (type 24206) and the configuration properties of that object by format name.

#include "platform/lns/Lns.h"

#include <QString>

inline constexpr int ConfigLonMarkType = 24206;

// The value text of the device's network variable, or "Error" when it cannot be found or read.
QString ReadNvValue(const lns::AppDevice& device, const QString& name);
// The device's first LonMark object of type 24206; nothing when it has none or cannot be read.
lns::LonMarkObject FindConfigLonMarkObject(const lns::AppDevice& device);
// Fills the configuration-property format names from the unit's device template. Throws
// LnsError when the template cannot be found.
void LoadCpFormatNames();
// The format name of the object's first configuration property of that type index; "" if none.
QString FindCpFormatName(const lns::LonMarkObject& object, int typeIndex);
// Writes one configuration property; false (after the box) when it cannot be written, false
// without a box when the format name is empty.
bool WriteCpValue(const lns::LonMarkObject& object, const QString& formatName, const QString& value,
                  bool propertyError);
// The value text of one configuration property, or "Error".
QString ReadCpValue(const lns::LonMarkObject& object, const QString& formatName);
// The device's commissioned flag; a device that is nothing or cannot tell counts as not.
bool IsCommissioned(const lns::AppDevice& device);
