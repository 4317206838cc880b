#pragma once
// Registration of the plug-in with LNS: the plug-in key under HKEY_LOCAL_MACHINE that LNS
// applications read, the test whether this version is registered, and deregistration.

#include <QString>

#include <cstdint>

inline const QString PlugInKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Plug-Ins\\Kestra_Fin");
inline const QString PlugInName = QStringLiteral("Kestra_Fin");
inline const QString PlugInProgramId = QStringLiteral("Kestrafin.LNSPlugInAPI");
inline const QString PlugInVersion = QStringLiteral("1.01");   // this program's version
inline const QString PlugInLcaVersion = QStringLiteral("1.5");  // the LNS version it is built for

extern bool CheckOnly;         // RegisterPlugIn only tests whether this version is registered
extern bool PlugInRegistered;  // set by a passed test

// Major and minor number of a version text: "1.01" is 1, 1; a one-digit minor part counts in
// tenths ("1.5" is 1, 50); a blank or a further "." ends the minor part.
void ParseVersion(const QString& text, std::int16_t& major, std::int16_t& minor);
// -1, 0 or 1 as version a is older than, the same as or newer than version b.
int CompareVersions(const QString& a, const QString& b);

// With CheckOnly set: the registration test (no writing, no message). Otherwise the registration:
// refuses over a newer version and over a whole registration of this version (every value of
// the plug-in key in place, and the session bus activation file as a registration writes it,
// naming this program); else writes the activation file and then the nine values of the plug-in
// key in one write. A registration of this version found incomplete is written again whole,
// keeping the "DirPath" and "ComPort" the user has set; values it adds go into their places.
// Returns false when the values or the activation file could not be written (then, with messages
// on, an error box says so instead of the success message).
bool RegisterPlugIn(bool showMessages);

// Deletes the plug-in key with everything below it. Returns true when the key is gone, also when
// there was none; false when it could not be deleted, which is reported with the registry's
// reason (a box with messages on, a line on standard error without).
bool DeregisterPlugIn(bool showMessages);
