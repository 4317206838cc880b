#include "platform/quillsum/Quillsum.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr std::size_t ImageSize = 409;
constexpr std::size_t MacSize = 6;

constexpr std::array<std::uint32_t, 256> MakeTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> CrcTable = MakeTable();

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = CrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

extern "C" std::uint32_t QuillsumCrc32(const std::uint8_t* data, std::size_t size) { return Crc32(data, size); }

extern "C" int GetCfgCrc32(std::uint8_t* result4, const std::uint8_t* image409)
{
    // The first six bytes are the MAC of the unit that holds the image. A unit reports the CRC of
    // its configuration, which is the same whichever unit holds it, and the program works out a
    // member's expected CRC without knowing that unit's MAC: the MAC counts as zeros.
    std::array<std::uint8_t, ImageSize> image{};
    std::copy(image409 + MacSize, image409 + ImageSize, image.begin() + MacSize);
    const std::uint32_t crc = Crc32(image.data(), ImageSize);
    result4[0] = static_cast<std::uint8_t>(crc >> 24);
    result4[1] = static_cast<std::uint8_t>(crc >> 16);
    result4[2] = static_cast<std::uint8_t>(crc >> 8);
    result4[3] = static_cast<std::uint8_t>(crc);
    return 0;
}
