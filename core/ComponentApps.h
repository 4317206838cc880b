#pragma once
// The plug-in's component applications in the LNS database: for each row of the command table,
// one application in the place the row's scope names (the object server, the system, the unit's
// device template or a LonMark object of that template). The unit's device template is found by
// program ID, or created and filled from the unit's external interface file, converted to its
// binary form by the LonWorks folder's converter when needed.

#include "platform/lns/Lns.h"

#include <QString>

// Publishes the application of every command-table row; running it again updates the
// applications the first run made. LNS failures are ignored.
void RegisterComponentApps();

// Removes the applications RegisterComponentApps made (and the one of the "Register" command in
// the system's collection); the device template stays. LNS failures are ignored.
void RemoveComponentApps();

// Asks the user to copy the interface file of the row's device type into the system's import
// folder until it is there, then imports it into `deviceTemplate`. False when the user cancelled
// (after a box saying that the row is not registered).
bool PromptAndImportXif(int row, const lns::DeviceTemplate& deviceTemplate);
