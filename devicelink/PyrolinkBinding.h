#pragma once
// Pyrolink, the firmware-loading library, bound at run time: libpyrolink.so is loaded by name from
// the program's folder at the first call that needs it, and its six exports are bound by their
// names. A missing library or function is reported in an error box naming what is missing; the
// caller then skips the work and the program keeps running.

#include "flashloader/Pyrolink.h"

#include <QString>

#include <cstdint>

class QWidget;

// The library's exports, with the types its header declares.
struct PyrolinkExports {
    decltype(&::InitCom) InitCom = nullptr;
    decltype(&::CloseCom) CloseCom = nullptr;
    decltype(&::FlashLoad) FlashLoad = nullptr;
    decltype(&::GetDllStatus) GetDllStatus = nullptr;
    decltype(&::SetDllStatus) SetDllStatus = nullptr;
    decltype(&::C_Delay) C_Delay = nullptr;
};

// The bound exports; loads and binds at the first call. When the library or one of the functions
// cannot be found: beep, an error box (title "Error", owned by errorOwner) naming what is missing,
// and nullptr. A later call tries again, so a library put in place meanwhile is found.
const PyrolinkExports* BindPyrolink(QWidget* errorOwner = nullptr);

// What the last failed bind was missing (empty after a successful one).
QString PyrolinkBindError();

// The file the binding loads: libpyrolink.so in the program's folder.
QString PyrolinkLibraryFile();

// Points the binding at another file (an empty path restores the usual one) and forgets the
// functions bound so far. Tests use it to see how a missing library or function is handled.
void SetPyrolinkLibraryFile(const QString& path);

// The window that owns the library's message boxes (the window that started the load); none
// until set, and none again once that window is gone.
void SetPyrolinkBoxOwner(QWidget* owner);

// The status byte values of the library's status channel.
namespace PyrolinkStatus {
inline constexpr std::uint8_t Running = 0;
inline constexpr std::uint8_t NewText = 1;
inline constexpr std::uint8_t StopRequest = 254;
inline constexpr std::uint8_t Finished = 0xFF;
}  // namespace PyrolinkStatus

// The length of the status text buffer the caller hands to GetDllStatus.
inline constexpr int PyrolinkStatusTextLength = 128;
