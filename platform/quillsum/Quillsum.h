#pragma once
// Quillsum: the 32-bit configuration CRC of a Hov Ux unit's 409-byte configuration image.
// CRC-32 with the IEEE 802.3 polynomial as zlib's crc32 computes it (reflected, initial value
// and final XOR FFFFFFFF), stored most significant byte first.

#include <cstddef>
#include <cstdint>

extern "C" {

// Writes the CRC of the 409 bytes at image409, its MAC field (the first six bytes) counted as
// zeros, into result4[0..3], most significant byte first.
// The return value carries nothing (0).
__attribute__((visibility("default"))) int GetCfgCrc32(std::uint8_t* result4, const std::uint8_t* image409);

// The same CRC-32 over any number of bytes, as a plain number (for checks against known values).
__attribute__((visibility("default"))) std::uint32_t QuillsumCrc32(const std::uint8_t* data, std::size_t size);

}
