// The serial-port map HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: value name = device path, data = "COMn".

#include "platform/registry/HiveFile.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <linux/serial.h>
#include <set>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kfreg {
using namespace detail;

namespace {

// The device families the scan manages, in device order.
constexpr std::string_view Families[] = {"ttyS", "ttyUSB", "ttyACM"};

// Family index and number of a managed device path ("/dev/ttyUSB3" -> 1, 3); false otherwise.
bool ManagedDevice(std::string_view path, std::size_t& family, int& number)
{
    // Directory entries arrive as full paths, so only "/dev/<family><digits>" qualifies.
    constexpr std::string_view dev = "/dev/";
    if (!path.starts_with(dev))
        return false;
    path.remove_prefix(dev.size());
    // A prefix match with a bad tail ends the search: "/dev/ttyS1a" returns false without trying
    // the families after it.
    for (std::size_t f = 0; f < std::size(Families); ++f) {
        if (!path.starts_with(Families[f]))
            continue;
        std::string_view digits = path.substr(Families[f].size());
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        // from_chars fails when the digits overflow an int, so such a name is not managed.
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec != std::errc())
            return false;
        family = f;
        return true;
    }
    return false;
}

// A device answers when it opens and reports its serial settings; a ttyS port without a UART
// (type PORT_UNKNOWN) is a placeholder the kernel creates and does not count.
bool Answers(const std::string& path, bool isTtyS)
{
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool answers = false;
    serial_struct info{};
    // When TIOCGSERIAL fails, only a non-ttyS device can still count, and only if tcgetattr shows
    // it is a terminal.
    if (::ioctl(fd, TIOCGSERIAL, &info) == 0) {
        answers = !(isTtyS && info.type == PORT_UNKNOWN);
    } else {
        termios settings{};
        answers = !isTtyS && ::tcgetattr(fd, &settings) == 0;
    }
    ::close(fd);
    return answers;
}

std::string PortName(int n)
{
    return "COM" + std::to_string(n);
}

// n of a "COMn" text (any case); 0 for anything else.
int PortNumberOf(std::string_view name)
{
    // At least one digit is required. "com12" gives 12; "COM" and "COM0" both give 0.
    if (name.size() < 4 || !EqualNoCase(name.substr(0, 3), "COM"))
        return 0;
    std::string_view digits = name.substr(3);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    int n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return ec == std::errc() ? n : 0;
}

}  // namespace

std::vector<std::string> ScanSerialDevices()
{
    struct Found {
        std::size_t family;
        int number;
        std::string path;
    };
    std::vector<Found> found;
    std::error_code ec;
    // If /dev cannot be opened, the scan is empty instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        std::size_t family = 0;
        int number = 0;
        std::string path = entry.path().string();
        if (ManagedDevice(path, family, number))
            found.push_back({family, number, std::move(path)});
    }
    // The sort is numeric within each family, so ttyS2 comes before ttyS10, whatever the directory
    // order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.family != b.family ? a.family < b.family : a.number < b.number;
    });
    std::vector<std::string> answering;
    for (const auto& f : found)
        if (Answers(f.path, f.family == 0))
            answering.push_back(f.path);
    return answering;
}

Status UpdateSerialComm(const std::vector<std::string>& answeringDevices)
{
    ClearError();
    return Modify(Hive::LocalMachine, [&](Node& root, bool& changed) {
        Node* key = Find(root, SerialCommKey);
        // A copy is edited so that the result can be compared with the stored values below.
        std::vector<Value> values = key != nullptr ? key->values : std::vector<Value>{};
        // Drop managed devices that no longer answer.
        std::erase_if(values, [&](const Value& v) {
            std::size_t family = 0;
            int number = 0;
            // Device names are matched exactly here, though the presence check below ignores case.
            // Entries outside the managed families, such as a pseudo-terminal, are never dropped.
            return ManagedDevice(v.name, family, number)
                && std::find(answeringDevices.begin(), answeringDevices.end(), v.name) == answeringDevices.end();
        });
        // New devices take the lowest numbers no present entry uses.
        std::set<int> used;
        // Data that is not "COMn" adds 0, which is harmless because numbering starts at 1.
        for (const auto& v : values)
            if (v.isText)
                used.insert(PortNumberOf(v.data));
        // `next` carries over between devices. Example: with COM1 and COM3 taken, two new devices
        // get COM2 and then COM4.
        int next = 1;
        for (const auto& device : answeringDevices) {
            const bool present = std::any_of(values.begin(), values.end(),
                [&](const Value& v) { return EqualNoCase(v.name, device); });
            if (present)
                continue;
            while (used.count(next) != 0)
                ++next;
            used.insert(next);
            values.push_back({device, true, PortName(next)});
        }
        const bool before = key != nullptr;
        // With no key and no device found, no empty key is created.
        if (!before && values.empty())
            return Status::Ok;
        // The comparison is in order and exact; when it finds no difference, `changed` stays false
        // and a read does not rewrite the hive.
        if (before && values.size() == key->values.size()
            && std::equal(values.begin(), values.end(), key->values.begin(), [](const Value& a, const Value& b) {
                   return a.name == b.name && a.isText == b.isText && a.data == b.data;
               }))
            return Status::Ok;
        FindOrCreate(root, SerialCommKey).values = std::move(values);
        changed = true;
        return Status::Ok;
    });
}

Status RefreshSerialComm()
{
    const char* scan = std::getenv("KESTRA_FIN_SERIAL_SCAN");
    // Only the exact text "0" turns the scan off.
    if (scan != nullptr && std::string_view(scan) == "0")
        return Status::Ok;
    return UpdateSerialComm(ScanSerialDevices());
}

std::string PortDevicePath(int portNumber)
{
    if (portNumber < 1)
        return {};
    std::vector<Value> values;
    // ReadValues opens SERIALCOMM with a refresh, so the lookup sees the current devices. A
    // missing key gives "".
    if (ReadValues(Hive::LocalMachine, SerialCommKey, values) != Status::Ok)
        return {};
    for (const auto& v : values)
        if (v.isText && EqualNoCase(v.data, PortName(portNumber)))
            return v.name;
    return {};
}

std::string PortDevicePath(std::string_view portName)
{
    // Only space characters are trimmed, and only one trailing ':' is removed: " COM3: " gives
    // port 3.
    while (!portName.empty() && portName.front() == ' ')
        portName.remove_prefix(1);
    while (!portName.empty() && portName.back() == ' ')
        portName.remove_suffix(1);
    if (portName.ends_with(':'))
        portName.remove_suffix(1);
    return PortDevicePath(PortNumberOf(portName));
}

Status RegisterPort(std::string_view devicePath, int portNumber)
{
    ClearError();
    if (devicePath.empty() || portNumber < 1) {
        SetError("a port needs a device path and a number from 1");
        return Status::InvalidParameter;
    }
    return Modify(Hive::LocalMachine, [&](Node& root, bool& changed) {
        Node& key = FindOrCreate(root, SerialCommKey);
        const std::string name = PortName(portNumber);
        // Other devices holding this port name lose their entry. The device's own entry stays and
        // is updated below, keeping its place and spelling.
        std::erase_if(key.values, [&](const Value& v) {
            return !EqualNoCase(v.name, devicePath) && v.isText && EqualNoCase(v.data, name);
        });
        if (Value* v = key.value(devicePath)) {
            v->isText = true;
            v->data = name;
        } else {
            key.values.push_back({std::string(devicePath), true, name});
        }
        // Set unconditionally, so registering rewrites the hive even when nothing changed.
        changed = true;
        return Status::Ok;
    });
}

}  // namespace kfreg
