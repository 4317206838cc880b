#pragma once
// Wires the plug-in core to the program's windows: the main window as the plug-in class sees it
// (visibility, size and position in twips, border, window state, EndPlugIn), and the hidden
// service-pin window as the host of the object server; and "Register" to the registration of the
// component applications.

void RegisterPlugInHosts();
