#pragma once
// The start of the process: whether COM (the session bus) started it to serve the plug-in class
// or a user did, and for a user start the command line, one switch or nothing:
//     /regplugin     install the device resources, register the plug-in, end
//     /deregplugin   deregister the plug-in, end
//     /manufacture   start in manufacturing mode
//     anything else  a normal start
// A normal start opens the main window when this version is registered, else the register window.

#include <QStringList>

struct StartOutcome {
    bool runEvents = true;  // false: end the process now with exitCode
    int exitCode = 0;
};

// `arguments` are the command-line arguments without the program name.
StartOutcome Main(const QStringList& arguments);

// The whole program: the application object, Main, then the event loop until the program ends.
int RunKestraFin(int argc, char* argv[]);
