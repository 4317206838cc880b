#pragma once
// The load-script commands that write and fill memory, erase flash, identify the flash chip, set
// the flash base and width, start the unit's program, reboot it, and keep the unit's directory of
// program blocks (a checksum in each block and a chain of block addresses).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "flashloader/Interpreter.h"
#include "flashloader/LoaderState.h"

namespace pyrolink {

class SerialPort;

// One family of flash chips that can be erased by sector: its ids (manufacturer code x 256 +
// device code, 0 ends the list), the number of sectors, and the start offset of every sector
// followed by the end offset.
struct FlashChipRow {
    std::array<std::uint32_t, 8> ids;
    std::uint32_t sectorCount;
    std::array<std::uint32_t, 32> offsets;

    std::uint32_t SectorStart(std::uint32_t s) const { return offsets[s]; }
    std::uint32_t SectorSize(std::uint32_t s) const { return offsets[s + 1] - offsets[s]; }
    bool Holds(std::uint32_t id) const;
};

extern const std::array<FlashChipRow, 5> FlashChipTable;

// The first row whose id list holds id.
const FlashChipRow* FindFlashChip(std::uint32_t id);

// A sector erase step: its sector number and the address sent with it.
struct SectorErase {
    std::uint32_t sector;
    std::uint32_t address;
};
// The erase requests that erase sector s of a 16-bit-wide flash, whose two halves meet at limit.
// No value when the sector has no partner in the other half ("Sector number too large").
std::optional<std::vector<SectorErase>> PairedSectorErases16(const FlashChipRow& row, std::uint32_t s,
                                                             std::uint32_t limit);

Result CmdEnter(SerialPort& port, ScriptLine& line, bool flash, std::uint8_t width);
Result CmdFill(SerialPort& port, ScriptLine& line, bool flash, std::uint8_t width);
Result CmdFlashBase(SerialPort& port, ScriptLine& line);
Result CmdSetFlashWidth(SerialPort& port, ScriptLine& line);
Result CmdGoBlock(SerialPort& port, ScriptLine& line);
Result CmdGoAddress(SerialPort& port, ScriptLine& line);
void CmdReboot(SerialPort& port);
Result CmdEraseFlash(SerialPort& port, std::uint8_t width);
Result CmdEraseSector(SerialPort& port, ScriptLine& line, std::uint8_t width);
Result CmdSetCsr(SerialPort& port, ScriptLine& line);
Result CmdSetCs(SerialPort& port, ScriptLine& line);
Result CmdLoadCs(SerialPort& port, ScriptLine& line);
Result CmdLink(SerialPort& port, ScriptLine& line);

}  // namespace pyrolink
