/*
 * Runs load scripts one line at a time. ExecuteCommand lower-cases a line, splits off its first
 * word with ScriptLine and finds that word in CommandTable. It then dispatches on the entry's
 * action, passing whether the target is flash and the access width; for AskUnit entries it asks
 * the unit for the width first. The command reads its remaining tokens in order through
 * GetLongArg, GetByteArg and GetPatternBytes, which parse hexadecimal with HexToLong. The "do"
 * command reaches RunScriptFile, which reads a whole file, splits it at carriage returns and feeds
 * each line back to ExecuteCommand, so scripts nest through recursion. runningScripts is shared by
 * RunScriptFile and FindFileOfScript: names resolve from the innermost script's folder, and a
 * script cannot start itself again.
 */
#include "flashloader/Interpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "flashloader/FileNames.h"
#include "flashloader/LoaderCommands.h"
#include "flashloader/SRecord.h"
#include "flashloader/WireProtocol.h"

namespace pyrolink {

namespace {

// What a command word does. Several words share one action and differ only in memory and width in
// their table entry. None marks listed words that run no command here; ExecuteCommand reports them
// as unrecognized.
enum class Action : std::uint8_t {
    None,
    Stop,
    Fill,
    Enter,
    SRecord,
    Reboot,
    FlashBase,
    Do,
    SetLoader,
    SetCs,
    GoBlock,
    GoAddress,
    EraseSector,
    EraseFlash,
    SetFlashWidth,
    SetCsr,
    LoadCs,
    Link,
};

// A Flash entry passes flash = true to its command; a Ram entry passes false.
enum class Memory : std::uint8_t { Ram, Flash };

// Width 0 for commands that take none; AskUnit when the unit is asked before the command runs.
constexpr std::uint8_t AskUnit = 0xFF;

// One row of CommandTable: the word, its action, the memory it writes and its access width in
// bytes (0, 1, 2, 4 or AskUnit).
struct CommandEntry {
    std::string_view word;  // at most 14 characters
    Action action;
    Memory memory;
    std::uint8_t width;
};

// The order is part of the language: a word's index selects its action.
constexpr std::array<CommandEntry, CommandCount> CommandTable = {{
    {"d", Action::None, Memory::Ram, 0},
    {"dump", Action::None, Memory::Ram, 0},
    {"dir", Action::None, Memory::Ram, 0},
    {"end", Action::Stop, Memory::Ram, 0},
    {"exit", Action::Stop, Memory::Ram, 0},
    {"cls", Action::None, Memory::Ram, 0},
    {"?", Action::None, Memory::Ram, 0},
    {"h", Action::None, Memory::Ram, 0},
    {"help", Action::None, Memory::Ram, 0},
    {"f", Action::Fill, Memory::Ram, 1},
    {"fill", Action::Fill, Memory::Ram, 1},
    {"e", Action::Enter, Memory::Ram, 1},
    {"enter", Action::Enter, Memory::Ram, 1},
    {"id", Action::None, Memory::Ram, 0},
    {"idflash", Action::None, Memory::Ram, 0},
    {"ef", Action::Enter, Memory::Flash, AskUnit},
    {"enterflash", Action::Enter, Memory::Flash, AskUnit},
    {"ff", Action::Fill, Memory::Flash, AskUnit},
    {"fillflash", Action::Fill, Memory::Flash, AskUnit},
    {"sr", Action::SRecord, Memory::Ram, 1},
    {"srecord", Action::SRecord, Memory::Ram, 1},
    {"fsr", Action::SRecord, Memory::Flash, AskUnit},
    {"flashsrecord", Action::SRecord, Memory::Flash, AskUnit},
    {"cs", Action::None, Memory::Ram, 0},
    {"checksum", Action::None, Memory::Ram, 0},
    {"reboot", Action::Reboot, Memory::Ram, 0},
    {"sfb", Action::FlashBase, Memory::Ram, 0},
    {"flashbase", Action::FlashBase, Memory::Ram, 0},
    {"do", Action::Do, Memory::Ram, 0},
    {"setloader", Action::SetLoader, Memory::Ram, 0},
    {"setcs", Action::SetCs, Memory::Ram, 0},
    {"gb", Action::GoBlock, Memory::Ram, 0},
    {"goblock", Action::GoBlock, Memory::Ram, 0},
    {"ga", Action::GoAddress, Memory::Ram, 0},
    {"goaddress", Action::GoAddress, Memory::Ram, 0},
    {"erasesector", Action::EraseSector, Memory::Flash, AskUnit},
    {"eraseflash", Action::EraseFlash, Memory::Flash, 0},
    {"id32", Action::None, Memory::Ram, 0},
    {"eraseflash32", Action::EraseFlash, Memory::Flash, 4},
    {"ef32", Action::Enter, Memory::Flash, 4},
    {"fsr32", Action::SRecord, Memory::Flash, 4},
    {"erasesector32", Action::EraseSector, Memory::Flash, 4},
    {"id16", Action::None, Memory::Ram, 0},
    {"eraseflash16", Action::EraseFlash, Memory::Flash, 2},
    {"ef16", Action::Enter, Memory::Flash, 2},
    {"fsr16", Action::SRecord, Memory::Flash, 2},
    {"erasesector16", Action::EraseSector, Memory::Flash, 2},
    {"id8", Action::None, Memory::Ram, 0},
    {"eraseflash8", Action::EraseFlash, Memory::Flash, 1},
    {"ef8", Action::Enter, Memory::Flash, 1},
    {"fsr8", Action::SRecord, Memory::Flash, 1},
    {"erasesector8", Action::EraseSector, Memory::Flash, 1},
    {"sfw", Action::SetFlashWidth, Memory::Ram, 0},
    {"csr", Action::None, Memory::Ram, 0},
    {"setcsr", Action::SetCsr, Memory::Ram, 0},
    {"loadcs", Action::LoadCs, Memory::Ram, 0},
    {"link", Action::Link, Memory::Ram, 0},
}};

// Separators around the command word. NumberSeparators also includes '-', so "100-200" yields two
// numbers when arguments are read.
constexpr std::string_view WordSeparators = " ,\t";

// The cast to unsigned char keeps toupper defined for bytes above 0x7F. Example: 'b' becomes 'B'
// (66), which is not a decimal digit, so it is worth 66 - 55 = 11; '7' is worth 7.
std::uint32_t DigitValue(char c)
{
    const int upper = std::toupper(static_cast<unsigned char>(c));
    const int digit = upper - '0';
    return static_cast<std::uint32_t>(digit >= 0 && digit <= 9 ? digit : upper - 55);
}

// "0x1a" and any other token whose second character is "x": the first two characters are skipped.
std::string_view NumberDigits(std::string_view token)
{
    // A token shorter than two characters is never trimmed.
    if (token.size() >= 2 && (token[1] == 'x' || token[1] == 'X'))
        token.remove_prefix(2);
    return token;
}

// Lower-cases a copy byte by byte. Every word in CommandTable is lower case, so FindCommand's
// exact comparison depends on this.
std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Shared by unknown words and by Action::None words, so both give the same text and result.
Result Unrecognized()
{
    SetErrorText("ERROR unrecognized command");
    return Result::Unrecognized;
}

// The scripts being run, outermost first: the file each was read from. Only the load's worker
// runs scripts, one load at a time. A name in a script is found from the folder of the innermost
// one, and a script already in the list is not started again.
std::vector<std::filesystem::path> runningScripts;

// Scripts that run scripts: deeper than this is refused, whatever the files are.
constexpr std::size_t MaxScriptDepth = 16;

// A script in the list for as long as it runs.
class RunningScript {
public:
    // The destructor pops whatever entry is last. That is this script's entry only because
    // lifetimes nest: each RunningScript is a local of RunScriptFile, and deeper scripts end
    // first. A copy would pop twice for one push.
    explicit RunningScript(const std::filesystem::path& script) { runningScripts.push_back(script); }
    ~RunningScript() { runningScripts.pop_back(); }
    RunningScript(const RunningScript&) = delete;
    RunningScript& operator=(const RunningScript&) = delete;
};

}  // namespace

// Linear search in table order; the word must match exactly, so it must already be lower case.
// Example: "ef" gives 15.
std::size_t FindCommand(std::string_view word)
{
    for (std::size_t i = 0; i < CommandTable.size(); ++i) {
        if (CommandTable[i].word == word)
            return i;
    }
    return CommandCount;
}

// Each digit shifts the value one hex place: "1a2" gives (1*16 + 10)*16 + 2 = 418. With more than
// eight digits the uint32 arithmetic keeps only the last eight. An empty token gives 0.
std::uint32_t HexToLong(std::string_view token)
{
    std::uint32_t value = 0;
    for (char c : token)
        value = value * 16 + DigitValue(c);
    return value;
}

std::uint16_t HexToWord(std::string_view token)
{
    // Keeps the low 16 bits: "12345" gives 0x2345.
    return static_cast<std::uint16_t>(HexToLong(token));
}

std::uint8_t HexToByte(std::string_view token)
{
    // Only the first two characters count: "1234" gives 0x12, and a one-character token such as
    // "7" gives 7.
    return static_cast<std::uint8_t>(HexToLong(token.substr(0, 2)));
}

// Leading separators are skipped. When the line holds only separators, start and wordEnd_ both
// become its length and the word is empty. Example: "  fill 100" gives the word "fill" with
// wordEnd_ 6, and argument reading starts at that space.
ScriptLine::ScriptLine(std::string line) : line_(std::move(line))
{
    const std::size_t start = std::min(line_.find_first_not_of(WordSeparators), line_.size());
    wordEnd_ = std::min(line_.find_first_of(WordSeparators, start), line_.size());
    word_ = line_.substr(start, wordEnd_ - start);
    pos_ = wordEnd_;
}

// Each call may pass a different separator set, so one line can mix NumberSeparators and
// PatternSeparators. Running out leaves pos_ at the end, so later calls keep returning none.
std::optional<std::string> ScriptLine::NextToken(std::string_view separators)
{
    const std::size_t start = line_.find_first_not_of(separators, pos_);
    if (start == std::string::npos) {
        pos_ = line_.size();
        return std::nullopt;
    }
    pos_ = std::min(line_.find_first_of(separators, start), line_.size());
    return line_.substr(start, pos_ - start);
}

// Taken from wordEnd_, not pos_, so tokens already read do not shorten it. It keeps everything
// after that one separator, further separators included. Example: "do boot.ldr" gives "boot.ldr".
std::optional<std::string> ScriptLine::RestAfterWord() const
{
    if (wordEnd_ + 1 >= line_.size())
        return std::nullopt;
    return line_.substr(wordEnd_ + 1);
}

// Reads a token with NumberSeparators, drops any "0x" prefix and parses hex. When the token is
// missing, value is left unchanged.
Result GetLongArg(ScriptLine& line, const char* message, std::uint32_t& value)
{
    const auto token = line.NextToken(NumberSeparators);
    if (!token) {
        if (message)
            SetErrorText(std::string("\n\rSyntax Error - ") + message);
        return Result::Syntax;
    }
    value = HexToLong(NumberDigits(*token));
    return Result::Ok;
}

// Parses through HexToWord and keeps the low byte, so every digit counts, unlike HexToByte: "1ff"
// gives 0xff, where HexToByte would give 0x1f.
Result GetByteArg(ScriptLine& line, const char* message, std::uint8_t& value)
{
    const auto token = line.NextToken(NumberSeparators);
    if (!token) {
        if (message)
            SetErrorText(std::string("\n\rSyntax Error - ") + message);
        return Result::Syntax;
    }
    value = static_cast<std::uint8_t>(HexToWord(NumberDigits(*token)));
    return Result::Ok;
}

// Stops at max bytes or at the end of the line; tokens past max stay unread.
std::vector<std::uint8_t> GetPatternBytes(ScriptLine& line, std::size_t max)
{
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < max) {
        const auto token = line.NextToken(PatternSeparators);
        if (!token)
            break;
        bytes.push_back(HexToByte(NumberDigits(*token)));
    }
    return bytes;
}

Result ExecuteCommand(SerialPort& port, const std::string& text)
{
    // The progress is reset and a stop request is checked before each line, so a stop takes effect
    // between lines of a script.
    ProgressPercent = 0;
    if (StopRequested()) {
        SetErrorText("User Forced Termination");
        return Result::UserStop;
    }
    // Arguments are lower-cased as well, hex digits included; DigitValue upper-cases them again.
    ScriptLine line(Lowered(text));
    if (line.Word().empty())
        return Result::Ok;  // an empty line, or one of separators alone
    const std::size_t index = FindCommand(line.Word());
    if (index == CommandCount)
        return Unrecognized();

    const CommandEntry& command = CommandTable[index];
    const bool flash = command.memory == Memory::Flash;
    std::uint8_t width = command.width;
    // For AskUnit words such as "ef" or "fsr", the unit is asked before any argument is parsed.
    // Words ending in 8, 16 or 32 carry their width in the table instead.
    if (width == AskUnit)
        width = QueryMemoryWidth(port);

    switch (command.action) {
    // Listed words without a command here, such as "dump" or "help", stop a script with the same
    // error as unknown words.
    case Action::None: return Unrecognized();
    // End reaches the calling RunScriptFile loop, which breaks on any result other than Ok.
    case Action::Stop: return Result::End;
    case Action::Fill: return CmdFill(port, line, flash, width);
    case Action::Enter: return CmdEnter(port, line, flash, width);
    case Action::SRecord: return CmdSRecord(port, line, flash, width);
    // No reply is awaited, so reboot always reports Ok.
    case Action::Reboot: CmdReboot(port); return Result::Ok;
    case Action::FlashBase: return CmdFlashBase(port, line);
    case Action::Do: return RunScriptFile(port, line);
    case Action::SetLoader: return CmdSetLoader(port);
    case Action::SetCs: return CmdSetCs(port, line);
    case Action::GoBlock: return CmdGoBlock(port, line);
    case Action::GoAddress: return CmdGoAddress(port, line);
    case Action::EraseSector: return CmdEraseSector(port, line, width);
    case Action::EraseFlash: return CmdEraseFlash(port, width);
    case Action::SetFlashWidth: return CmdSetFlashWidth(port, line);
    case Action::SetCsr: return CmdSetCsr(port, line);
    case Action::LoadCs: return CmdLoadCs(port, line);
    case Action::Link: return CmdLink(port, line);
    }
    return Unrecognized();
}

std::string FindFileOfScript(const std::string& name)
{
    // Outside any script, the empty path makes FindScriptFile search from the current folder.
    return FindScriptFile(runningScripts.empty() ? std::filesystem::path() : runningScripts.back().parent_path(), name);
}

Result RunScriptFile(SerialPort& port, const ScriptLine& line)
{
    namespace fs = std::filesystem;
    auto name = line.RestAfterWord();
    if (!name || name->empty()) {
        SetErrorText("Error File name expected");
        return Result::Syntax;
    }
    // A name without any dot gets the default extension, so "boot" becomes "boot.ldr". A dot
    // anywhere in the name, even in a folder part, prevents this.
    if (name->find('.') == std::string::npos)
        *name += ".ldr";
    const std::string path = FindFileOfScript(*name);

    // A script that runs itself, directly or through others, would nest without end.
    std::error_code error;
    // Absolute and normalised, so the stored path still denotes the same file if the current
    // folder changes. On error fs::absolute gives an empty path.
    const fs::path script = fs::absolute(path, error).lexically_normal();
    const auto isScript = [&script](const fs::path& running) {
        std::error_code ignored;
        // Compares the files themselves, so two spellings of one file match; an error counts as no
        // match.
        return fs::equivalent(running, script, ignored);
    };
    if (std::any_of(runningScripts.begin(), runningScripts.end(), isScript)) {
        SetErrorText("\n\rError script '" + *name + "' is already running");
        return Result::BadArgument;
    }
    // Checked after the repeat test. With 16 scripts running, a seventeenth is refused.
    if (runningScripts.size() >= MaxScriptDepth) {
        SetErrorText("\n\rError scripts nested too deep at '" + *name + "'");
        return Result::BadArgument;
    }

    std::ifstream file;
    if (!OpenForReading(file, path)) {
        SetErrorText("\n\rError unable to open file '" + *name + "'");
        return Result::CannotOpenFile;
    }
    std::string bytes;
    // The whole file is read before any line runs, so it is already closed while nested scripts
    // run.
    if (!ReadRest(file, bytes)) {
        SetErrorText("\n\rError reading file '" + *name + "'");
        return Result::CannotOpenFile;
    }
    file.close();
    // Pushed only after the file has been opened and read; it is popped on every return below.
    const RunningScript running(script);

    Result result = Result::Ok;
    std::string text;
    // Only a carriage return ends a line. Line feeds are dropped wherever they appear, and text
    // after the final carriage return is not run.
    for (const char c : bytes) {
        if (c == '\n')
            continue;
        if (c != '\r') {
            if (text.size() < MaxLineLength)  // a longer line is cut to the line buffer
                text += c;
            continue;
        }
        // Each line is echoed with a leading '*' and flushed before it runs, so the echo comes
        // before the command's own output.
        std::printf("\n\r*%s\n\r", text.c_str());
        std::fflush(stdout);
        result = ExecuteCommand(port, text);
        text.clear();
        // Any result other than Ok stops this script and goes back to the caller, End included. An
        // end in a nested script therefore ends every script that led to it.
        if (result != Result::Ok)
            break;
    }
    return result;
}

}  // namespace pyrolink
