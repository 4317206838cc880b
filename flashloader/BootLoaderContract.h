#pragma once
// Fixed values agreed between the library and the unit's boot loader.

#include <cstdint>
#include <string_view>

namespace pyrolink {

// The boot loader acts on a whole-flash erase and on a reboot only when this byte comes first.
inline constexpr std::uint8_t EraseFlashGuard = 0xE7;
inline constexpr std::uint8_t RebootGuard = 0xB5;

// The probe reply (12 bytes) carries this text from its second byte on.
inline constexpr std::string_view LoaderGreeting = "HOVBL";
inline constexpr std::size_t ProbeReplyLength = 12;

}  // namespace pyrolink
