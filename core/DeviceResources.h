#pragma once
// Installation of the unit's device resources into the LonWorks folder: the external interface
// file into "Import", the four LonMark resource files into "types\User\Oru", and that folder
// into the LonMark resource catalog (an older "Hovim" sub-folder of another model is removed).

#include <QString>

// Installs the files that ship beside the program. A step that fails is reported in its box
// ("Error", or "File Copy Error" for a copy) with what failed and why, and the others still run;
// true only when every folder and file is in place and the catalog lists the resource folder.
// A registry that names no LonWorks folder is reported and installs nothing.
bool InstallDeviceResources();
// The same with the files taken from `programFolder`.
bool InstallDeviceResourcesFrom(const QString& programFolder);

// Copies a file with its permissions, replacing the destination whole (never a half copy, also
// when two processes copy at once). A failure beeps and shows a "File Copy Error" box:
// "Unable to find file <source>" when the source is missing, else what could not be done.
// True when the copy is in place.
bool CopyFileReport(const QString& source, const QString& destination);
