/*
 * Parses the simulator's command line into SimOptions. Valued options and flags are looked up in
 * two tables of setters, and numbers go through Number. Anything unrecognised is left alone, since
 * the whole list is kept in allArguments for the configuration mode to read. A value comes either
 * as "--opt=value" or as the next argument, and the flash sizes are checked once every argument
 * has been seen.
 */
#include "tools/unitsim/SimOptions.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>

namespace unitsim {

namespace {

// strtoull with base 0 takes the base from the prefix, so "4096" and "0x1000" both give 4096.
// Empty text, trailing characters, overflow and values above UINT32_MAX are refused; "-1" wraps to
// the largest unsigned long long and fails the range check.
std::uint32_t Number(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || value > UINT32_MAX)
        throw std::invalid_argument(option + ": not a number: " + text);
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string Usage()
{
    return "usage: unitsim [--start-in-bootloader] [--register-com N]\n"
           "  [--flash-base A] [--flash-size N] [--flash-sector-size N] [--flash-id ID] [--flash-width 1|2|4]\n"
           "  [--flash-image FILE] [--flash-dump FILE] [--ram-base A] [--ram-size N] [--ram-dump FILE]\n"
           "  [--flash-erase-ms MS] [--boot-ack-delay-ms MS]\n"
           "  [--boot-root A] [--boot-refuse-packet N [--boot-refuse-times K]] [--boot-silent]\n"
           "  [--boot-silent-from N] [--boot-garbage] [--boot-log FILE]\n"
           "  and the configuration mode's own options (--mac, --eeprom, --cfg-...)\n"
           "Numbers are decimal, or hexadecimal with 0x.\n";
}

SimOptions ParseOptions(const std::vector<std::string>& arguments)
{
    SimOptions options;
    options.allArguments = arguments;
    BootOptions& boot = options.boot;

    using Setter = std::function<void(const std::string& option, const std::string& value)>;
    // The setters capture options and boot by reference, so each call writes straight into the
    // result being built.
    const std::map<std::string, Setter> withValue = {
        {"--register-com", [&](auto& o, auto& v) { options.registerCom = static_cast<int>(Number(o, v)); }},
        {"--flash-base", [&](auto& o, auto& v) { boot.flashBase = Number(o, v); }},
        {"--flash-size", [&](auto& o, auto& v) { boot.flashSize = Number(o, v); }},
        {"--flash-sector-size", [&](auto& o, auto& v) { boot.flashSectorSize = Number(o, v); }},
        {"--flash-id", [&](auto& o, auto& v) { boot.flashId = static_cast<std::uint16_t>(Number(o, v)); }},
        {"--flash-width", [&](auto& o, auto& v) {
             boot.flashWidth = static_cast<std::uint8_t>(Number(o, v));
             if (boot.flashWidth != 1 && boot.flashWidth != 2 && boot.flashWidth != 4)
                 throw std::invalid_argument(o + ": 1, 2 or 4");
         }},
        {"--flash-image", [&](auto&, auto& v) { boot.flashImage = v; }},
        {"--flash-dump", [&](auto&, auto& v) { boot.flashDump = v; }},
        {"--ram-base", [&](auto& o, auto& v) { boot.ramBase = Number(o, v); }},
        {"--ram-size", [&](auto& o, auto& v) { boot.ramSize = Number(o, v); }},
        {"--ram-dump", [&](auto&, auto& v) { boot.ramDump = v; }},
        {"--boot-root", [&](auto& o, auto& v) { boot.rootBlock = Number(o, v); }},
        {"--flash-erase-ms", [&](auto& o, auto& v) { boot.eraseMs = Number(o, v); }},
        {"--boot-ack-delay-ms", [&](auto& o, auto& v) { boot.ackDelayMs = Number(o, v); }},
        {"--boot-refuse-packet", [&](auto& o, auto& v) { boot.refusePacket = Number(o, v); }},
        {"--boot-refuse-times", [&](auto& o, auto& v) { boot.refuseTimes = Number(o, v); }},
        {"--boot-silent-from", [&](auto& o, auto& v) { boot.silentFrom = Number(o, v); }},
        {"--boot-log", [&](auto&, auto& v) { boot.requestLog = v; }},
    };
    const std::map<std::string, std::function<void()>> flags = {
        {"--start-in-bootloader", [&] { options.startInBootLoader = true; }},
        {"--boot-silent", [&] { boot.silentFrom = 1; }},
        {"--boot-garbage", [&] { boot.garbage = true; }},
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        // Only arguments starting with "--" are split, at their first '=': "--flash-base=0x100"
        // gives the option "--flash-base" and the value "0x100".
        if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // Flags are looked up first. A flag written with "=value" still matches after the split,
        // and its value is ignored.
        if (const auto flag = flags.find(option); flag != flags.end()) {
            flag->second();
        } else if (const auto setter = withValue.find(option); setter != withValue.end()) {
            // Without an '=', the next argument is the value whatever it looks like, and i moves
            // past it so it is not parsed as an option.
            if (!value) {
                if (i + 1 >= arguments.size())
                    throw std::invalid_argument(option + ": value missing");
                value = arguments[++i];
            }
            setter->second(option, *value);
        }
        // Anything else belongs to the configuration mode.
    }
    // Checked after the loop, so the check covers these values whether they were given or left at
    // their defaults.
    if (boot.flashSize == 0 || boot.flashSectorSize == 0)
        throw std::invalid_argument("flash and sector sizes must not be 0");
    return options;
}

}  // namespace unitsim
