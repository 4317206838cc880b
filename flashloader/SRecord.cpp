/*
 * Turns a Motorola S-record file into a memory image and sends it to the unit. CmdSRecord parses
 * the script arguments, reads the whole file into a string and fills a buffer of 0xFF bytes
 * covering start to end. ReadSRecordImage then walks the records with SRecordReader, which keeps
 * its own position in a string_view, and places each data record at its address minus source. The
 * image goes out in PacketSize pieces through WritePacket only after every record has been parsed
 * and checked, so a malformed file sends nothing.
 */
#include "flashloader/SRecord.h"

#include <array>
#include <fstream>
#include <new>
#include <string>

#include "flashloader/FileNames.h"
#include "flashloader/SerialPort.h"
#include "flashloader/WireProtocol.h"

namespace pyrolink {

namespace {

// An image larger than any unit's memory is refused as the memory it would need.
constexpr std::uint64_t MaxImageSize = 64u * 1024 * 1024;

// The value of each character as a digit: c - '0' for 0 to 9, otherwise its upper-case code
// minus 55 (so A to F, and a to f, give 10 to 15), in 8 bits.
struct DigitTable {
    std::array<std::uint8_t, 256> value{};
    constexpr DigitTable()
    {
        for (int c = 0; c < 256; ++c) {
            const int upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
            const int digit = upper - '0';
            // For 'b': upper is 'B' (66), and 66 - '0' = 18 is past 9, so the value is 66 - 55 =
            // 11.
            value[c] = static_cast<std::uint8_t>(digit >= 0 && digit <= 9 ? digit : upper - 55);
        }
    }
};
constexpr DigitTable Digits;

std::uint8_t Digit(char c)
{
    return Digits.value[static_cast<unsigned char>(c)];
}

Result FormatError()
{
    SetErrorText("Error in S record format");
    return Result::SRecordFormat;
}

}  // namespace

bool SRecordReader::SkipToS()
{
    while (pos_ < text_.size()) {
        if (text_[pos_++] == 'S')
            return true;
    }
    return false;
}

bool SRecordReader::ReadChar(char& c)
{
    if (pos_ >= text_.size())
        return false;
    c = text_[pos_++];
    return true;
}

bool SRecordReader::ReadPair(std::uint8_t& value)
{
    // When fewer than two characters remain, the position moves to the end so that every later
    // read fails too.
    if (pos_ + 2 > text_.size()) {
        pos_ = text_.size();
        return false;
    }
    // Two characters make one byte, high digit first: "3F" gives 3 * 16 + 15 = 63.
    value = static_cast<std::uint8_t>(Digit(text_[pos_]) * 16 + Digit(text_[pos_ + 1]));
    pos_ += 2;
    return true;
}

bool SRecordReader::FindHeader()
{
    char type = 0;
    do {
        if (!SkipToS() || !ReadChar(type))
            return false;
    } while (type != '0');
    // The header's count of byte pairs is stepped over without reading or checking them.
    std::uint8_t count = 0;
    if (!ReadPair(count) || pos_ + 2u * count > text_.size())
        return false;
    pos_ += 2u * count;
    return true;
}

Result SRecordReader::Next(Record& record)
{
    char type = 0;
    std::uint8_t count = 0;
    if (!SkipToS() || !ReadChar(type) || !ReadPair(count))
        return FormatError();
    std::size_t addressBytes = 0;
    switch (type) {
    case '1': addressBytes = 2; break;
    case '2': addressBytes = 3; break;
    case '3': addressBytes = 4; break;
    // Any record type other than 1, 2 or 3 ends the data, and its contents are not read.
    default:
        record.kind = Kind::EndOfData;
        return Result::Ok;
    }
    std::uint32_t address = 0;
    // The checksum covers the count, the address bytes and the data; adding the stored checksum
    // must give 0xFF.
    std::uint8_t sum = count;
    for (std::size_t i = 0; i < addressBytes; ++i) {
        std::uint8_t b = 0;
        if (!ReadPair(b))
            return FormatError();
        address = address << 8 | b;
        sum = static_cast<std::uint8_t>(sum + b);
    }
    // The count covers the address, the data and the checksum: at least the checksum must be
    // there, and the data must fit the record buffer.
    if (count < addressBytes + 1 || count - addressBytes - 1 > MaxRecordData)
        return FormatError();
    // An S1 record with count 0x13 has 2 address bytes and 1 checksum byte, so it carries 16 data
    // bytes.
    const std::size_t dataCount = count - addressBytes - 1;
    if (pos_ + 2 * dataCount > text_.size()) {
        pos_ = text_.size();
        return FormatError();
    }
    // The bounds were checked above, so the pairs are read directly without ReadPair.
    for (std::size_t i = 0; i < dataCount; ++i, pos_ += 2) {
        record.data[i] = static_cast<std::uint8_t>(Digit(text_[pos_]) * 16 + Digit(text_[pos_ + 1]));
        sum = static_cast<std::uint8_t>(sum + record.data[i]);
    }
    std::uint8_t checksum = 0;
    if (!ReadPair(checksum))
        return FormatError();
    if (static_cast<std::uint8_t>(sum + checksum) != 0xFF) {
        SetErrorText("Error Checksum");
        return Result::SRecordFormat;
    }
    record.kind = Kind::Data;
    record.address = address;
    record.count = dataCount;
    return Result::Ok;
}

Result ReadSRecordImage(std::string_view text, std::uint32_t source, std::vector<std::uint8_t>& image, std::size_t size)
{
    SRecordReader reader(text);
    if (!reader.FindHeader()) {
        SetErrorText("Error unable to locate S record header");
        return Result::MissingHeaderOrAddress;
    }
    SRecordReader::Record record;
    for (;;) {
        if (const Result result = reader.Next(record); result != Result::Ok)
            return result;
        if (record.kind != SRecordReader::Kind::Data)
            return Result::Ok;
        if (record.address < source)
            continue;
        // The offset is 64-bit, so offset + count cannot wrap before the comparison with size.
        const std::uint64_t offset = record.address - source;
        if (offset + record.count > size)
            continue;
        std::copy(record.data, record.data + record.count, image.begin() + static_cast<std::ptrdiff_t>(offset));
    }
}

Result CmdSRecord(SerialPort& port, ScriptLine& line, bool flash, std::uint8_t width)
{
    if (WidthFailed(width))
        return Result::Alignment;
    const auto name = line.NextToken(" ");
    if (!name) {
        SetErrorText("rError File name expected");
        return Result::Syntax;
    }
    std::ifstream file;
    if (!OpenForReading(file, FindFileOfScript(*name))) {
        SetErrorText("Error unable to open file '" + *name + "'");
        return Result::CannotOpenFile;
    }
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t source = 0;
    if (GetLongArg(line, "Starting Address", start) != Result::Ok)
        return Result::Syntax;
    if (start % 4 != 0) {
        SetErrorText("invalid Address must be 4 byte aligned");
        return Result::Alignment;
    }
    if (GetLongArg(line, "End Address", end) != Result::Ok || GetLongArg(line, "Source Address", source) != Result::Ok)
        return Result::Syntax;
    SetStatusText("Programing file " + *name);

    const std::uint64_t step = width > 1 ? width : 1;
    // Rounds end - start up to a multiple of the width: with width 2, start 0x1000 and end 0x1005,
    // size is 6. An end below start wraps to a large size, which MaxImageSize then refuses.
    const std::uint64_t size = (std::uint64_t(end - start) + step - 1) / step * step;
    std::vector<std::uint8_t> image;
    std::string text;
    try {
        // Throwing bad_alloc lets a single handler report both a size that is too large and a real
        // allocation failure, including one while reading the text.
        if (size > MaxImageSize)
            throw std::bad_alloc();
        // Bytes that no record covers stay 0xFF.
        image.assign(size + 1, 0xFF);
        if (!ReadRest(file, text)) {
            SetErrorText("Error reading file '" + *name + "'");
            return Result::CannotOpenFile;
        }
    } catch (const std::bad_alloc&) {
        SetErrorText("Out of memory - Unable to buffer file");
        return Result::OutOfMemory;
    }
    file.close();
    if (const Result result = ReadSRecordImage(text, source, image, size); result != Result::Ok)
        return result;

    // With size 200, the packets are 64, 64, 64 and 8 bytes. The progress is set to 0, 32 and 64
    // before the first three, never before the last, and is written directly rather than through
    // RaiseProgress.
    for (std::uint64_t pos = 0; pos < size;) {
        const std::uint64_t length = size - pos > PacketSize ? PacketSize : size - pos;
        if (size - pos > PacketSize)
            ProgressPercent = static_cast<std::uint8_t>(100 * pos / size);
        const Result result = WritePacket(port, static_cast<std::uint32_t>(start + pos), image.data() + pos,
                                          static_cast<std::size_t>(length), flash, width);
        if (result != Result::Ok)
            return result;
        pos += length;
    }
    return Result::Ok;
}

}  // namespace pyrolink
