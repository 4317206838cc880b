#pragma once
// Work of the main window that lets events run while it goes on: a channel load, a save into
// LNS, a download, an import, a ping, View Details, a flash load, and the boxes these show.
// Whatever arrives meanwhile (a menu command, the close box, a command of the LNS application)
// runs inside that work, on top of its functions. So whatever would change the open channel or
// end the window asks here first: it is refused while work runs, or it waits until the last work
// has ended.
//
// The window's code marks its work with a WindowWork object on the stack for as long as it runs.

#include <functional>

class WindowWork {
public:
    WindowWork();   // the work begins
    ~WindowWork();  // it ends; when it was the last, what waited for it is started
    WindowWork(const WindowWork&) = delete;
    WindowWork& operator=(const WindowWork&) = delete;

    // True while any work runs. The window's own commands ask this (its close, its channel list):
    // while one of its boxes waits the window takes no input, and a box shown inside a command
    // must not refuse that command itself.
    static bool Running();
    // True while work runs or, in plug-in mode, while any box or modal dialog of the program
    // waits for the user (ModalWait): the function that showed it is on the stack, whether named
    // work or not. The LNS application's calls ask this.
    static bool Busy();
    // Runs `action` once the window is no longer busy (Busy): from the event loop once the last
    // work has ended and no box or dialog waits, when none of their functions is on the stack any
    // more. One action waits at a time; a later one takes the earlier one's place. Without
    // running work it is queued all the same.
    static void AfterWork(std::function<void()> action);
};
