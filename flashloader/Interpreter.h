#pragma once
// The load-script language: script files, command words, arguments and their dispatch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flashloader/LoaderState.h"

namespace pyrolink {

class SerialPort;

inline constexpr std::size_t CommandCount = 57;
inline constexpr std::size_t MaxLineLength = 255;

// Index of word in the command table, or CommandCount when it is not there.
std::size_t FindCommand(std::string_view word);

// Hexadecimal conversions: each character gives c - '0' for 0 to 9 and otherwise its upper-case
// code minus 55; the digits are weighted by position (higher digits wrap).
std::uint8_t HexToByte(std::string_view token);  // the first two characters only
std::uint16_t HexToWord(std::string_view token);
std::uint32_t HexToLong(std::string_view token);

// The arguments of the line being executed, taken in order.
class ScriptLine {
public:
    // Positions the reader after the command word; the word itself is Word().
    explicit ScriptLine(std::string line);

    const std::string& Word() const { return word_; }
    // The next token ended by any of the separators; none when only separators are left.
    std::optional<std::string> NextToken(std::string_view separators);
    // The rest of the line after the separator that ended the command word; none when the word
    // ended the line.
    std::optional<std::string> RestAfterWord() const;

private:
    std::string line_;
    std::string word_;
    std::size_t wordEnd_ = 0;
    std::size_t pos_ = 0;
};

inline constexpr std::string_view NumberSeparators = " -,\t";
inline constexpr std::string_view PatternSeparators = " ,\t";

// The next numeric argument. Missing: Syntax, and with a message ErrorText gets
// "\n\rSyntax Error - <message>".
Result GetLongArg(ScriptLine& line, const char* message, std::uint32_t& value);
Result GetByteArg(ScriptLine& line, const char* message, std::uint8_t& value);
// Up to max pattern bytes (HexToByte of each token).
std::vector<std::uint8_t> GetPatternBytes(ScriptLine& line, std::size_t max);

// Runs one line of a script.
Result ExecuteCommand(SerialPort& port, const std::string& line);

// The "do" command of the line: runs the script file named by the rest of the line. A script that
// is already running (itself, or one of the scripts that led to it) is refused, and so is a
// nesting deeper than a load ever needs; a file that cannot be read is a load error.
Result RunScriptFile(SerialPort& port, const ScriptLine& line);

// The file a name in the running script denotes: relative names from that script's folder
// (outside any script, from the current folder), case ignored.
std::string FindFileOfScript(const std::string& name);

}  // namespace pyrolink
