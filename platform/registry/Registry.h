#pragma once
// The registry of this Linux port: two hives, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, each one
// REGEDIT4 text file (HKLM.reg, HKCU.reg) in RegistryDirectory().
//
// File format (what the hive files hold and what is written back):
//     REGEDIT4
//
//     [HKEY_LOCAL_MACHINE\SOFTWARE\LonWorks]
//     "LonWorks Path"="/home/me/.local/share/LonWorks"
//     @="default value text"
//     "Flags"=dword:00000001            <- any other type is kept exactly as written
// Text escapes: \\ and \" as regedit writes them; a line feed, carriage return or NUL inside a
// text is written as \n, \r, \0. Lines starting with ';' are comments (not kept). A value written
// with a trailing '\' continues on the next line (hex data) and is kept as written.
//
// Key and value names compare without regard to (ASCII) case, as on Windows; the spelling of the
// first writer is kept. Values and subkeys enumerate in file order; new ones are appended (those of
// a SetTexts write go among the values it names, in its order).
//
// Every change re-reads the hive under an exclusive flock() on "<hive>.reg.lock", applies the
// change, writes "<hive>.reg.tmp" and renames it over the hive: two processes never lose each
// other's writes, a reader never sees a half-written file, and a writer killed before its rename
// leaves the old hive and at most that one temporary file, which the next write replaces. A hive file that cannot be
// parsed is never overwritten: reads and writes fail with Status::HiveCorrupt and
// LastErrorMessage() names the file and line.
//
// When the HKLM hive file does not exist yet it is created on first use, seeded with
//     [HKEY_LOCAL_MACHINE\SOFTWARE\LonWorks] "LonWorks Path" = $XDG_DATA_HOME/LonWorks
// (XDG_DATA_HOME defaults to ~/.local/share).
//
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM is refreshed whenever it is opened or read (OpenKey,
// EnumValue, GetValue, KeyExists on that key, and the port helpers below): every serial device
// /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* that can be opened and answers (a ttyS port must have a
// UART) gets a value named after its path with the data "COMn", n from 1 in device order, never
// reusing a number already present; entries of those device families that no longer answer are
// dropped; every other entry (a pseudo-terminal registered by a test or a simulator) is kept.
// Setting KESTRA_FIN_SERIAL_SCAN=0 turns the device scan off (entries are then only what
// RegisterPort wrote), so that tests see the same ports on every machine.
//
// Plain C++20, no Qt; safe to call from any thread (each call works on the files on its own).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kfreg {

enum class Hive { LocalMachine, CurrentUser };

// The status numbers are those of the Windows registry functions, so callers that pass a status
// on (0 = success) keep their meaning.
enum class Status : std::int32_t {
    Ok = 0,
    NotFound = 2,         // ERROR_FILE_NOT_FOUND: key or value missing
    AccessDenied = 5,     // ERROR_ACCESS_DENIED: e.g. deleting a key that still has subkeys
    InvalidParameter = 87,
    NoMoreItems = 259,    // ERROR_NO_MORE_ITEMS: enumeration index past the end
    HiveCorrupt = 1009,   // ERROR_BADDB: the hive file cannot be parsed (it is left untouched)
    IoError = 1016,       // ERROR_REGISTRY_IO_FAILED: the hive file could not be read or written
};

struct Value {
    std::string name;  // "" = the key's default value (@)
    bool isText = true;
    std::string data;  // the text for a text value; otherwise the right-hand side as written
};

// Text of the last failing call on this thread (file, line, reason); "" after a success.
const std::string& LastErrorMessage();

// $KESTRA_FIN_REGISTRY, or $XDG_CONFIG_HOME/kestra_fin/registry (XDG_CONFIG_HOME: ~/.config).
std::filesystem::path RegistryDirectory();
std::filesystem::path HivePath(Hive hive);
// $XDG_DATA_HOME/LonWorks: what a new HKLM hive is seeded with.
std::filesystem::path DefaultLonWorksPath();

// Key paths are relative to the hive root, '\' separated ("SOFTWARE\LonWorks"); leading and
// trailing '\' are ignored; "" is the hive root.
Status KeyExists(Hive hive, std::string_view key);
Status CreateKey(Hive hive, std::string_view key);  // with missing parents; Ok when it exists
// Deletes a key without subkeys (AccessDenied when it has some, NotFound when missing).
Status DeleteKey(Hive hive, std::string_view key);

// Enumeration by index, in file order. NoMoreItems past the end, NotFound for a missing key.
Status EnumValue(Hive hive, std::string_view key, std::uint32_t index, Value& out);
Status EnumSubkey(Hive hive, std::string_view key, std::uint32_t index, std::string& name);
// All values / subkey names at once.
Status ReadValues(Hive hive, std::string_view key, std::vector<Value>& out);
Status ReadSubkeys(Hive hive, std::string_view key, std::vector<std::string>& out);

Status GetValue(Hive hive, std::string_view key, std::string_view name, Value& out);
// Creates the key (and its parents) when needed; replaces a value of any type.
Status SetText(Hive hive, std::string_view key, std::string_view name, std::string_view text);
Status DeleteValue(Hive hive, std::string_view key, std::string_view name);

// One text value of a SetTexts write.
struct TextSetting {
    std::string name;  // "" = the key's default value
    std::string text;
    bool keepPresent = false;  // a non-empty text value of that name already there stays as it is
};
// Writes several text values of one key (created when needed) in one write of the hive: either
// every value is written or, on a failure, none is. Values already there keep their place; a
// new one goes right after the value given before it (the first one given goes right before the
// next given one that is there): a key once written in the caller's order is completed in that
// order. A key that holds none of the values gets them appended in the order given.
Status SetTexts(Hive hive, std::string_view key, const std::vector<TextSetting>& settings);

// ---- Serial ports (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM) ----
inline constexpr std::string_view SerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// Device paths of the serial devices that answer, in device order (ttyS, ttyUSB, ttyACM; by number).
std::vector<std::string> ScanSerialDevices();
// Brings SERIALCOMM up to date with the given answering devices (see the top of this file).
Status UpdateSerialComm(const std::vector<std::string>& answeringDevices);
// UpdateSerialComm(ScanSerialDevices()), or nothing when KESTRA_FIN_SERIAL_SCAN=0.
Status RefreshSerialComm();

// Device path of port n (the SERIALCOMM value whose data is "COMn"); "" when there is none.
std::string PortDevicePath(int portNumber);
// The same for a port name "COMn", "COMn:" (any case, blanks around ignored); "" when the name
// is not of that form or no such port exists.
std::string PortDevicePath(std::string_view portName);
// Registers devicePath as "COMn"; any other entry that was "COMn" is removed.
Status RegisterPort(std::string_view devicePath, int portNumber);

}  // namespace kfreg
