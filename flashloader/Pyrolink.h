#pragma once
// Pyrolink: loads firmware into a Hov Ux unit through the unit's boot loader over a serial port.
//
// Calling order: InitCom, FlashLoad, then GetDllStatus (SetDllStatus(0) after each new text, or
// SetDllStatus(254) to cancel) until it returns 0xFF, then CloseCom. The load runs on a worker
// thread of the library; FlashLoad returns at once.
//
// The outcome of a load is shown in a message box. The library does not draw it itself: it looks
// up, in the process that loaded it, a C function named PyrolinkHostMessageBox (the type
// PyrolinkHostMessageBoxFn below) with dlsym(RTLD_DEFAULT, ...), calls it from the worker thread
// and expects it to return once the user has closed the box. A host program provides the function
// with C linkage and exports it from its executable (link with -rdynamic / ENABLE_EXPORTS). When no
// such function is found, the title and the text go to standard error.

#include <stdint.h>

#if defined(PYROLINK_BUILDING_LIBRARY)
#define PYROLINK_API __attribute__((visibility("default")))
#else
#define PYROLINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opens the port: a device path ("/dev/ttyUSB0", a pseudo-terminal) as it is, or "COMn:" through
// the serial-device map of the registry. Result 0 opened, 1 failed (a box "Unable to open port ..."
// has been shown and the status is 0xFF). An open port is closed first.
PYROLINK_API uint8_t InitCom(const char* portName);

// Marks the load finished (status 0xFF) and releases the port.
PYROLINK_API void CloseCom(void);

// Starts the load script at loadFilePath on the worker thread; returns 0 at once. owner names the
// caller's window that owns the final box.
PYROLINK_API uint8_t FlashLoad(uint32_t owner, const char* loadFilePath);

// Copies the last status text into text (the caller's buffer of 128 characters, with four more
// bytes in front of text that receive the text's length as a 32-bit number) and the progress
// percentage into *progress; returns the status byte: 0 running, 1 new text, bit 7 stop request,
// 0xFF finished.
PYROLINK_API uint8_t GetDllStatus(char* text, uint8_t* progress);

// Writes the status byte (0 after a text was taken, 254 to cancel) unless the load has finished.
PYROLINK_API void SetDllStatus(uint8_t status);

// Blocks at least ms milliseconds without letting anything else of the caller run; returns the
// milliseconds that passed.
PYROLINK_API uint32_t C_Delay(uint32_t ms);

// The host's message box, looked up by the name "PyrolinkHostMessageBox". Shows text with the
// title and an OK button, owned by the host's window, and returns when it is closed.
typedef void (*PyrolinkHostMessageBoxFn)(const char* text, const char* title);

#ifdef __cplusplus
}
#endif
