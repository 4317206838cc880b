#pragma once
// Motorola S-record files: the whole file is read into an image of the given address range,
// every record checked, before the image goes to the unit in 64-byte packets.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "flashloader/Interpreter.h"
#include "flashloader/LoaderState.h"

namespace pyrolink {

class SerialPort;

// The data of one record is at most this long; longer records are refused.
inline constexpr std::size_t MaxRecordData = 240;
inline constexpr std::size_t PacketSize = 64;

// Reads records from the text of a file held in memory.
class SRecordReader {
public:
    explicit SRecordReader(std::string_view text) : text_(text) {}

    // Positions the reader after the S0 header record; false when there is none.
    bool FindHeader();

    enum class Kind { Data, EndOfData };
    struct Record {
        Kind kind = Kind::EndOfData;
        std::uint32_t address = 0;
        std::size_t count = 0;
        std::uint8_t data[MaxRecordData];
    };
    // The next record; Ok with a data record or the end of the data (a record of another type),
    // SRecordFormat with ErrorText set on a short or malformed record or a bad checksum.
    Result Next(Record& record);

private:
    bool SkipToS();
    bool ReadChar(char& c);
    bool ReadPair(std::uint8_t& value);

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Fills image (whose size is the range) from the data records of text; data at addresses from
// source on lands at offset address - source, records that do not fit wholly are left out.
Result ReadSRecordImage(std::string_view text, std::uint32_t source, std::vector<std::uint8_t>& image, std::size_t size);

// "sr", "fsr" and the fsr width variants.
Result CmdSRecord(SerialPort& port, ScriptLine& line, bool flash, std::uint8_t width);

}  // namespace pyrolink
