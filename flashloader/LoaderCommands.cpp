/*
 * Carries out load-script commands against the unit over a serial port. Each command reads its
 * arguments from the ScriptLine, then builds a Request from raw codes, escaped bytes and escaped
 * numbers ended by a carriage return. It sends the request and reads the unit's reply; a reply
 * that does not arrive becomes Result::Timeout with ErrorText set. Memory writes go through
 * WritePacket. A sector erase first reads the flash chip's id and looks up its sector layout in
 * FlashChipTable. Checksum and link commands read directory entries from the unit, then write a
 * complemented checksum or a next-block address back into a block's header.
 */
#include "flashloader/LoaderCommands.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "flashloader/BootLoaderContract.h"
#include "flashloader/SerialPort.h"
#include "flashloader/WireProtocol.h"

namespace pyrolink {

namespace {

// The count a line may not reach: CmdEnter and CmdFill accept at most 119 pattern bytes.
constexpr std::size_t MaxPatternBytes = 120;

// offsets holds each sector's start followed by the chip's end, so n + 1 offsets describe n
// sectors; the 12 offsets of the 0x0123 row give 11 sectors. Unused ids stay 0, which ends the
// search in Holds.
constexpr FlashChipRow MakeRow(std::initializer_list<std::uint32_t> ids, std::initializer_list<std::uint32_t> offsets)
{
    FlashChipRow row{};
    std::size_t i = 0;
    for (std::uint32_t id : ids)
        row.ids[i++] = id;
    i = 0;
    for (std::uint32_t offset : offsets)
        row.offsets[i++] = offset;
    row.sectorCount = static_cast<std::uint32_t>(offsets.size() - 1);
    return row;
}

// Offsets from..to (both included) in steps, followed by the given tail.
constexpr FlashChipRow MakeEvenRow(std::initializer_list<std::uint32_t> ids, std::initializer_list<std::uint32_t> head,
                                   std::uint32_t from, std::uint32_t to, std::uint32_t step,
                                   std::initializer_list<std::uint32_t> tail)
{
    // The sectorCount MakeRow computes from the empty offset list is replaced below.
    FlashChipRow row = MakeRow(ids, {});
    std::size_t i = 0;
    for (std::uint32_t offset : head)
        row.offsets[i++] = offset;
    // Example: the first row gets 0, 0x10000 and so on up to 0x80000, nine offsets and so eight
    // sectors.
    for (std::uint32_t offset = from; offset <= to; offset += step)
        row.offsets[i++] = offset;
    for (std::uint32_t offset : tail)
        row.offsets[i++] = offset;
    row.sectorCount = static_cast<std::uint32_t>(i - 1);
    return row;
}

// Most significant byte first: 0x12345678 gives 12 34 56 78.
std::vector<std::uint8_t> BigEndian(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Lower-case hex without a prefix: 0x1ab prints as "1ab".
std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
    return text;
}

// A request whose one-byte reply only says that the unit heard it; the port is purged after the
// CR, just before the reply is read.
bool AcknowledgedRequest(SerialPort& port, Request& request, std::uint32_t timeoutMs)
{
    request.Send(port);
    port.Purge();
    std::uint8_t reply = 0;
    // A zero from Read is taken as success; the reply byte's value is not examined.
    return port.Read(&reply, 1, timeoutMs) == 0;
}

// The input is purged between sending the address and code and sending the closing CR, so earlier
// bytes are not read as this erase's reply. Progress stays at 49 while the unit erases, for up to
// EraseTimeoutMs.
Result EraseSectorRequest(SerialPort& port, std::uint32_t sector, std::uint8_t code, std::uint32_t address)
{
    Request request;
    request.EscapedNumber(address, 4).Raw(code).Send(port);
    port.Purge();
    request.Cr().Send(port);
    ProgressPercent = 49;
    SetStatusText("Erasing sector " + std::to_string(sector));
    std::uint8_t reply = 0;
    if (port.Read(&reply, 1, EraseTimeoutMs) != 0) {
        SetErrorText("Error Timeout erasing FLASH");
        return Result::Timeout;
    }
    return Result::Ok;
}

// The chip's id: manufacturer code x 256 + device code.
Result ReadFlashId8(SerialPort& port, std::uint32_t& id)
{
    port.Purge();
    Request().Raw(request::FlashId8).Cr().Send(port);
    std::uint8_t manufacturer = 0;
    std::uint8_t device = 0;
    if (port.Read(&manufacturer, 1, ReplyTimeoutMs) != 0) {
        SetErrorText("Timeout waiting for Manufacturer");
        return Result::Timeout;
    }
    if (port.Read(&device, 1, ReplyTimeoutMs) != 0) {
        SetErrorText("Timeout waiting for Id");
        return Result::Timeout;
    }
    // Example: manufacturer 0x01 and device 0xAB give 0x01AB, the form FlashChipTable lists ids
    // in.
    id = manufacturer * 256u + device;
    return Result::Ok;
}

// The unit replies with eight bytes. The manufacturer code comes from byte 1 and the device code
// from byte 5, so a reply of 00 01 00 00 00 AB 00 00 gives 0x01AB.
Result ReadFlashIdWide(SerialPort& port, std::uint8_t code, std::uint32_t& id)
{
    port.Purge();
    Request().Escaped(code).Cr().Send(port);
    std::uint8_t reply[8];
    if (port.Read(reply, sizeof reply, ReplyTimeoutMs) != 0) {
        SetErrorText("Timeout waiting for Manufacturer");
        return Result::Timeout;
    }
    id = reply[1] * 256u + reply[5];
    return Result::Ok;
}

Result ReadFlashId16(SerialPort& port, std::uint32_t& id)
{
    return ReadFlashIdWide(port, request::FlashId16, id);
}

// The request code 0x0D would read as the request's end: it goes out escaped.
Result ReadFlashId32(SerialPort& port, std::uint32_t& id)
{
    return ReadFlashIdWide(port, request::FlashId32, id);
}

Result ReadFlashId(SerialPort& port, std::uint32_t& id)
{
    port.Purge();
    Request().Raw(request::MemoryWidth).Cr().Send(port);
    std::uint8_t width = 0;
    if (port.Read(&width, 1, ReplyTimeoutMs) != 0) {
        SetErrorText("Timeout waiting for Memory Id");
        return Result::Timeout;
    }
    // The unit's width report selects the read: 0 reads a 32-bit id, 1 a 16-bit id and 2 an 8-bit
    // id; any other reply is an invalid response.
    switch (width) {
    case 0: return ReadFlashId32(port, id);
    case 1: return ReadFlashId16(port, id);
    case 2: return ReadFlashId8(port, id);
    default:
        SetErrorText("Invalid responce");
        return Result::InvalidResponse;
    }
}

// Asks the unit for the checksum of a range; when storing, writes its complement into the
// block's checksum field at start + 12.
Result RangeChecksum(SerialPort& port, std::uint32_t start, std::uint32_t length, bool store, std::uint32_t& value)
{
    port.Purge();
    Request().EscapedNumber(start, 4).EscapedNumber(length, 4).Raw(request::RangeChecksum).Cr().Send(port);
    const auto reply = port.ReadNumber(4, ReplyTimeoutMs);
    if (!reply) {
        SetErrorText("\n\rTimeout waiting for Hov");
        return Result::Timeout;
    }
    value = *reply;
    if (!store)
        return Result::Ok;
    const std::uint8_t width = QueryMemoryWidth(port);
    // The complement is stored most significant byte first: a checksum of 0x0000FFFF stores FF FF
    // 00 00.
    const auto stored = BigEndian(~value);
    // Written as flash, at the width the unit reports, into the field at start + 12.
    return WritePacket(port, start + 12, stored.data(), stored.size(), true, width);
}

// Separates a missing directory entry, which each caller reports its own way, from a failed
// exchange whose Result is in failure.
enum class EntryResult { Ok, NoEntry, Failed };

// Checksums ChecksumLength bytes from the entry's block address. failure holds RangeChecksum's
// result when an entry is present and is left unchanged on NoEntry.
EntryResult EntryChecksum(SerialPort& port, std::uint8_t number, bool store, std::uint32_t& value, Result& failure)
{
    DirectoryEntry entry;
    switch (ReadDirectoryEntry(port, number, entry)) {
    case EntryStatus::Timeout: failure = Result::Timeout; return EntryResult::Failed;
    case EntryStatus::NoEntry: return EntryResult::NoEntry;
    case EntryStatus::Present: break;
    }
    failure = RangeChecksum(port, entry.BlockAddress(), entry.ChecksumLength(), store, value);
    return failure == Result::Ok ? EntryResult::Ok : EntryResult::Failed;
}

// Appends the block at address to the unit's chain of blocks: its address goes into the
// next-block field (+16) of the last block of the directory.
Result LinkDirectoryBlock(SerialPort& port, std::uint32_t address)
{
    DirectoryEntry entry;
    unsigned number = 0;
    // Scans entries from 0 upward until the first missing one. If the address is already in the
    // directory, nothing is written.
    for (; number < 256; ++number) {
        const EntryStatus status = ReadDirectoryEntry(port, static_cast<std::uint8_t>(number), entry);
        if (status == EntryStatus::Timeout)
            return Result::Timeout;
        if (status == EntryStatus::NoEntry)
            break;
        if (entry.BlockAddress() == address)
            return Result::Ok;  // already in the chain
    }
    const auto last = static_cast<std::uint8_t>(number - 1);  // with no entry at all: 255
    // Reads the last present entry again, because the loop's final read was of the missing number.
    const EntryStatus status = ReadDirectoryEntry(port, last, entry);
    if (status == EntryStatus::Timeout)
        return Result::Timeout;
    if (status == EntryStatus::NoEntry)
        return Result::InvalidDirectoryBlock;
    const std::uint8_t width = QueryMemoryWidth(port);
    const auto next = BigEndian(address);
    // The new block's address goes into the last block's field at +16, most significant byte
    // first.
    return WritePacket(port, entry.BlockAddress() + 16, next.data(), next.size(), true, width);
}

}  // namespace

// ids are filled from the front, and a 0 ends the list, so an id of 0 never matches.
bool FlashChipRow::Holds(std::uint32_t id) const
{
    for (std::uint32_t listed : ids) {
        if (listed == 0)
            return false;
        if (listed == id)
            return true;
    }
    return false;
}

// Rows are searched in order; each row lists the chip ids that share one sector layout, with the
// chip's end as the last offset.
const std::array<FlashChipRow, 5> FlashChipTable = {
    MakeEvenRow({0x01A4, 0x04A4, 0x20E2}, {}, 0, 0x80000, 0x10000, {}),
    MakeRow({0x0123}, {0, 0x8000, 0x10000, 0x18000, 0x20000, 0x28000, 0x30000, 0x38000, 0x3C000, 0x3D000, 0x3E000, 0x40000}),
    MakeRow({0x01AB}, {0, 0x2000, 0x3000, 0x4000, 0x8000, 0x10000, 0x18000, 0x20000, 0x28000, 0x30000, 0x38000, 0x40000}),
    MakeEvenRow({0x01D6}, {}, 0, 0x78000, 0x8000, {0x7C000, 0x7D000, 0x7E000, 0x80000}),
    MakeEvenRow({0x0158}, {0, 0x2000, 0x3000, 0x4000}, 0x8000, 0x80000, 0x8000, {}),
};

// The first row holding id wins; nullptr means the chip is not in the table.
const FlashChipRow* FindFlashChip(std::uint32_t id)
{
    for (const auto& row : FlashChipTable) {
        if (row.Holds(id))
            return &row;
    }
    return nullptr;
}

// For 16-bit erases, sector s must start below limit. It is paired with the sector whose start is
// exactly limit higher; without one, or with s at or above limit, the result is none. The erase
// covers sectors from s on until their sizes reach the larger of the two paired sizes. Every
// covered sector then gets two erases: first all of them at their start, then all at start + 2.
std::optional<std::vector<SectorErase>> PairedSectorErases16(const FlashChipRow& row, std::uint32_t s, std::uint32_t limit)
{
    const std::uint32_t a = row.SectorStart(s);
    if (a >= limit)
        return std::nullopt;
    // The partner sector in the other half; some small sectors have none.
    std::uint32_t k = 0;
    while (k < row.sectorCount && row.SectorStart(k) != a + limit)
        ++k;
    if (k == row.sectorCount)
        return std::nullopt;
    const std::uint32_t h = std::max(row.SectorSize(s), row.SectorSize(k));
    std::vector<std::uint32_t> sectors;
    for (std::uint32_t i = s, covered = 0; covered < h && i < row.sectorCount; ++i) {
        sectors.push_back(i);
        covered += row.SectorSize(i);
    }
    std::vector<SectorErase> erases;
    for (std::uint32_t i : sectors)
        erases.push_back({i, row.SectorStart(i)});
    for (std::uint32_t i : sectors)
        erases.push_back({i, row.SectorStart(i) + 2});
    return erases;
}

// Address and bytes are read before the alignment checks. For widths 2 and 4 the pattern is padded
// with 0xFF to whole units: 3 bytes at width 4 become 4. Length is checked after padding, so 119
// bytes at width 2 become 120 and are refused.
Result CmdEnter(SerialPort& port, ScriptLine& line, bool flash, std::uint8_t width)
{
    if (WidthFailed(width))
        return Result::Alignment;
    std::uint32_t address = 0;
    if (GetLongArg(line, "Starting Address", address) != Result::Ok)
        return Result::Syntax;
    auto bytes = GetPatternBytes(line, MaxPatternBytes);
    if (width == 2 && address % 2 != 0) {
        SetErrorText("invalid Address must be 2 byte aligned");
        return Result::Alignment;
    }
    if (width == 4 && address % 4 != 0) {
        SetErrorText("\n\rinvalid Address must be 4 byte aligned");
        return Result::Alignment;
    }
    if (width > 1) {
        while (bytes.size() % width != 0)
            bytes.push_back(0xFF);
    }
    if (bytes.empty() || bytes.size() >= MaxPatternBytes) {
        SetErrorText("invalid Pattern length");
        return Result::PatternLength;
    }
    return WritePacket(port, address, bytes.data(), bytes.size(), flash, width);
}

// end is exclusive: start through end - 1 receive the repeated pattern, which may not be longer
// than the range.
Result CmdFill(SerialPort& port, ScriptLine& line, bool flash, std::uint8_t width)
{
    if (WidthFailed(width))
        return Result::Alignment;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    if (GetLongArg(line, "Starting Address", start) != Result::Ok || GetLongArg(line, "End Address", end) != Result::Ok)
        return Result::MissingHeaderOrAddress;
    if (end <= start) {
        SetErrorText("The ending address must be > than the starting address");
        return Result::BadArgument;
    }
    const auto pattern = GetPatternBytes(line, MaxPatternBytes);
    const std::size_t n = pattern.size();
    if (n == 0 || n >= MaxPatternBytes || n > end - start) {
        SetErrorText("invalid Pattern length");
        return Result::PatternLength;
    }
    // Whole copies that fit in 120 bytes, less one, but at least one. A 3-byte pattern gives 120/3
    // = 40, so 39 copies (117 bytes); a 70-byte pattern gives max(1, 2) - 1 = 1 copy.
    const std::size_t copies = std::max<std::size_t>(MaxPatternBytes / n, 2) - 1;
    std::vector<std::uint8_t> buffer;
    for (std::size_t i = 0; i < copies; ++i)
        buffer.insert(buffer.end(), pattern.begin(), pattern.end());
    const std::uint32_t chunk = static_cast<std::uint32_t>(buffer.size());

    for (std::uint32_t pos = start; pos < end;) {
        // Chunks start at pattern boundaries because the buffer holds whole copies; only the last
        // may end mid-pattern. Example: 0 to 0x100 with 3 bytes writes 117, 117 and 22 bytes.
        const std::uint32_t length = std::min(chunk, end - pos);
        const Result result = WritePacket(port, pos, buffer.data(), length, flash, width);
        if (result != Result::Ok)
            return result;
        pos += length;
    }
    return Result::Ok;
}

// A missing address gives MissingHeaderOrAddress rather than Syntax; a lost acknowledgement is a
// timeout.
Result CmdFlashBase(SerialPort& port, ScriptLine& line)
{
    std::uint32_t address = 0;
    if (GetLongArg(line, "Invalid base address", address) != Result::Ok)
        return Result::MissingHeaderOrAddress;
    Request request;
    request.EscapedNumber(address, 4).Raw(request::SetFlashBase).Cr();
    if (!AcknowledgedRequest(port, request, ReplyTimeoutMs)) {
        SetErrorText("\n\rError Timeout waiting fo ack");
        return Result::Timeout;
    }
    return Result::Ok;
}

// The width goes out as one escaped byte, the low byte of the argument.
Result CmdSetFlashWidth(SerialPort& port, ScriptLine& line)
{
    std::uint8_t width = 0;
    if (GetByteArg(line, "Invalid base address", width) != Result::Ok)
        return Result::Syntax;
    Request request;
    request.Escaped(width).Raw(request::SetFlashWidth).Cr();
    if (!AcknowledgedRequest(port, request, ReplyTimeoutMs)) {
        SetErrorText("Error Timeout waiting fo ack");
        return Result::Timeout;
    }
    return Result::Ok;
}

// The block number is one escaped byte; only the unit's one-byte acknowledgement is read.
Result CmdGoBlock(SerialPort& port, ScriptLine& line)
{
    std::uint8_t block = 0;
    if (GetByteArg(line, "Invalid block number", block) != Result::Ok)
        return Result::Syntax;
    Request request;
    request.Escaped(block).Raw(request::GoBlock).Cr();
    if (!AcknowledgedRequest(port, request, ReplyTimeoutMs)) {
        SetErrorText("Error Timeout waiting for ack");
        return Result::Timeout;
    }
    return Result::Ok;
}

// The address goes out as a four-byte escaped number; only the one-byte acknowledgement is read.
Result CmdGoAddress(SerialPort& port, ScriptLine& line)
{
    std::uint32_t address = 0;
    if (GetLongArg(line, "Invalid address", address) != Result::Ok)
        return Result::MissingHeaderOrAddress;
    Request request;
    request.EscapedNumber(address, 4).Raw(request::GoAddress).Cr();
    if (!AcknowledgedRequest(port, request, ReplyTimeoutMs)) {
        SetErrorText("Error Timeout waiting for ack");
        return Result::Timeout;
    }
    return Result::Ok;
}

void CmdReboot(SerialPort& port)
{
    port.Purge();
    // The RebootGuard byte precedes the reboot code; no reply is read.
    Request().Escaped(RebootGuard).Raw(request::Reboot).Cr().Send(port);
}

// Width 1, 2 or 4 selects the sized erase code; width 0, from "eraseflash", sends EraseFlashAny.
// The input is purged after sending, and the one reply byte may take up to EraseTimeoutMs.
Result CmdEraseFlash(SerialPort& port, std::uint8_t width)
{
    std::uint8_t code = request::EraseFlashAny;
    switch (width) {
    case 1: code = request::EraseFlash8; break;
    case 2: code = request::EraseFlash16; break;
    case 4: code = request::EraseFlash32; break;
    default: break;
    }
    Request().Escaped(EraseFlashGuard).Raw(code).Cr().Send(port);
    port.Purge();
    SetStatusText("Erasing Flash Memory");
    std::uint8_t reply = 0;
    if (port.Read(&reply, 1, EraseTimeoutMs) != 0) {
        SetErrorText("Error Timeout erasing FLASH");
        return Result::Timeout;
    }
    return Result::Ok;
}

Result CmdEraseSector(SerialPort& port, ScriptLine& line, std::uint8_t width)
{
    if (WidthFailed(width))
        return Result::Alignment;
    std::uint32_t id = 0;
    // The chip is identified before the sector number is parsed, so an unknown chip is reported
    // even when the argument is missing.
    if (const Result result = ReadFlashId(port, id); result != Result::Ok)
        return result;
    const FlashChipRow* row = FindFlashChip(id);
    if (!row) {
        SetErrorText("Error unsuported Flash type [id=" + Hex(id) + "]");
        return Result::UnsupportedFlash;
    }
    std::uint8_t sector = 0;
    if (GetByteArg(line, "Invalid sector number", sector) != Result::Ok)
        return Result::Syntax;
    // Sectors count from 0: on the 0x0123 row, with 11 sectors, 11 is refused.
    if (sector >= row->sectorCount) {
        SetErrorText("Sector number too large");
        return Result::BadArgument;
    }
    switch (width) {
    case 1: return EraseSectorRequest(port, sector, request::EraseSector8, row->SectorStart(sector));
    case 4: return EraseSectorRequest(port, sector, request::EraseSector32, row->SectorStart(sector));
    case 2: {
        // Rows whose first id is 0x01AB or 0x0123 split at 0x20000; every other row splits at
        // 0x40000.
        const std::uint32_t limit = row->ids[0] == 0x01AB || row->ids[0] == 0x0123 ? 0x20000 : 0x40000;
        const auto erases = PairedSectorErases16(*row, sector, limit);
        if (!erases) {
            SetErrorText("Sector number too large");
            return Result::BadArgument;
        }
        for (const auto& erase : *erases) {
            if (const Result result = EraseSectorRequest(port, erase.sector, request::EraseSector16, erase.address);
                result != Result::Ok)
                return result;
        }
        return Result::Ok;
    }
    default: return Result::Ok;
    }
}

// Both arguments are optional. Without a start, the range is 0x10000 with length 0x30000; with a
// start alone, the length stays 0x30000. The complement of the range's checksum is then stored.
Result CmdSetCsr(SerialPort& port, ScriptLine& line)
{
    std::uint32_t start = 0x10000;
    std::uint32_t length = 0x30000;
    if (GetLongArg(line, nullptr, start) != Result::Ok) {
        start = 0x10000;
    } else if (GetLongArg(line, nullptr, length) != Result::Ok) {
        length = 0x30000;
    }
    if (length == 0) {
        SetErrorText("Error Length must be > 0");
        return Result::BadArgument;
    }
    std::uint32_t value = 0;
    return RangeChecksum(port, start, length, true, value);
}

// Computes and stores the checksum of a directory entry's block; a missing entry gives
// BadArgument.
Result CmdSetCs(SerialPort& port, ScriptLine& line)
{
    std::uint8_t number = 0;
    if (GetByteArg(line, "Invalid block entry", number) != Result::Ok)
        return Result::Syntax;
    std::uint32_t value = 0;
    Result failure = Result::Ok;
    switch (EntryChecksum(port, number, true, value, failure)) {
    case EntryResult::Ok: return Result::Ok;
    case EntryResult::Failed: return failure;
    case EntryResult::NoEntry: break;
    }
    SetErrorText("error Invalid directory block");
    return Result::BadArgument;
}

// After a match, the unit is asked for the same range checksum a second time with storing on.
Result CmdLoadCs(SerialPort& port, ScriptLine& line)
{
    std::uint8_t number = 0;
    std::uint32_t expected = 0;
    if (GetByteArg(line, "Invalid block entry", number) != Result::Ok
        || GetLongArg(line, "\n\rError no checksum entered", expected) != Result::Ok)
        return Result::Syntax;
    // The given checksum is compared with the value the unit reports, not with its complement.
    std::uint32_t value = 0;
    Result failure = Result::Ok;
    switch (EntryChecksum(port, number, false, value, failure)) {
    case EntryResult::Ok: break;
    case EntryResult::Failed: return failure;
    case EntryResult::NoEntry:
        SetErrorText("error Invalid directory block");
        return Result::InvalidDirectoryBlock;
    }
    if (value != expected) {
        SetErrorText("\n\rChecksum error");
        return Result::ChecksumMismatch;
    }
    switch (EntryChecksum(port, number, true, value, failure)) {
    case EntryResult::Ok: return Result::Ok;
    case EntryResult::Failed: return failure;
    case EntryResult::NoEntry: break;
    }
    SetErrorText("error Invalid directory block");
    return Result::InvalidDirectoryBlock;
}

// Every failure from LinkDirectoryBlock, including a timeout, is reported as an invalid directory
// block, and its own error text is replaced.
Result CmdLink(SerialPort& port, ScriptLine& line)
{
    std::uint32_t address = 0;
    if (GetLongArg(line, nullptr, address) != Result::Ok) {
        SetErrorText("Error no address entered");
        return Result::Syntax;
    }
    if (LinkDirectoryBlock(port, address) != Result::Ok) {
        SetErrorText("error Invalid directory block");
        return Result::InvalidDirectoryBlock;
    }
    return Result::Ok;
}

}  // namespace pyrolink
