/*
 * Keeps each registry hive as a REGEDIT4 text file and maps it to a Node tree of keys and values.
 * ParseHive and WriteHive convert between text and tree, unescaping text values and keeping every
 * other type as raw text. Load reads a hive, creating and seeding the machine hive the first time.
 * Modify does a locked read, change and write, the write going to a temporary file that is then
 * renamed over the hive. Failures return a Status and leave a message in a per-thread string that
 * LastErrorMessage returns.
 */
#include "platform/registry/HiveFile.h"

#include "platform/filelock/FileLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kfreg::detail {
namespace {

// The flash loader library links the registry and is loaded with dlopen, where a thread-local
// would by default live in dynamic TLS. LeakSanitizer's scan at the end of a process has been
// seen to read a stale dynamic TLS range of such a library and crash. Initial-exec places the
// variable in the static TLS block, which the loader keeps room in for libraries opened later.
[[gnu::tls_model("initial-exec")]] thread_local std::string lastError;

// Folds ASCII letters only, without the locale, so names compare the same everywhere; other bytes,
// UTF-8 ones included, must match exactly.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A CR around a field is spacing left by an editor, never value data.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Trims spaces, tabs and CRs at both ends; TrimEnd below trims only the end, which keeps a
// continuation line's indentation.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimEnd(std::string_view s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(std::string_view s, std::size_t& pos, std::string& out)
{
    // Steps past the opening quote. Only the five escapes WriteQuoted produces are accepted; any
    // other backslash sequence, a backslash at the end or a missing closing quote returns false
    // with out partly filled.
    ++pos;
    out.clear();
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"')
            return true;
        if (c == '\\') {
            if (pos >= s.size())
                return false;
            char e = s[pos++];
            switch (e) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            default: return false;
            }
        } else {
            out += c;
        }
    }
    return false;
}

void WriteQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    out += '"';
}

// The content a new machine hive starts with: a SOFTWARE\LonWorks key holding the text value
// "LonWorks Path" set to DefaultLonWorksPath().
Node SeededMachineHive()
{
    Node root;
    Node& lonWorks = FindOrCreate(root, "SOFTWARE\\LonWorks");
    lonWorks.values.push_back({"LonWorks Path", true, DefaultLonWorksPath().string()});
    return root;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& text, bool& exists)
{
    exists = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as success with exists false; any other open failure returns false
    // with errno left for the caller's message.
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    text.clear();
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, std::string_view text)
{
    // A partial write resumes where it stopped; a write returning 0 counts as failure, so the loop
    // cannot spin.
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads and parses the hive file; `exists` tells whether there was one.
Status ReadHive(Hive hive, Node& root, bool& exists)
{
    const auto path = HivePath(hive);
    std::string text;
    if (!ReadWholeFile(path, text, exists)) {
        SetError("cannot read " + path.string() + ": " + std::strerror(errno));
        return Status::IoError;
    }
    // The tree is emptied before parsing, so a missing file yields an empty hive.
    root = Node{};
    if (!exists)
        return Status::Ok;
    std::string error;
    if (!ParseHive(text, hive, root, error)) {
        SetError(path.string() + ": " + error + " (the file is left as it is)");
        return Status::HiveCorrupt;
    }
    return Status::Ok;
}

Status WriteHiveFile(Hive hive, const Node& root)
{
    // Writers hold the hive's lock, so one temporary name serves them all: a file left by a
    // writer that was killed before its rename is replaced by the next write, never piled up.
    const auto path = HivePath(hive);
    auto temporary = path;
    temporary += ".tmp";
    const std::string text = WriteHive(root, hive);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError("cannot create " + temporary.string() + ": " + std::strerror(errno));
        return Status::IoError;
    }
    // fsync comes before the rename, so the hive's name never points at data not yet on disk;
    // errno is saved here because close may overwrite the cause of a failed write or fsync.
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int savedErrno = errno;
    written = (::close(fd) == 0) && written;
    // When writing succeeded, the error reported is the rename's; either way the temporary file is
    // removed and the hive file keeps its old content.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written)
            savedErrno = errno;
        ::unlink(temporary.c_str());
        SetError("cannot write " + path.string() + ": " + std::strerror(savedErrno));
        return Status::IoError;
    }
    return Status::Ok;
}

}  // namespace

Node* Node::child(std::string_view childName)
{
    // The first child whose name matches ignoring ASCII case, or null; value() does the same for
    // values, where the empty name is the default value.
    for (auto& c : children)
        if (EqualNoCase(c.name, childName))
            return &c;
    return nullptr;
}

Value* Node::value(std::string_view valueName)
{
    for (auto& v : values)
        if (EqualNoCase(v.name, valueName))
            return &v;
    return nullptr;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::vector<std::string> SplitKey(std::string_view key)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string_view::npos)
            end = key.size();
        if (end > start)
            parts.emplace_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string_view RootName(Hive hive)
{
    return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

bool ParseHive(std::string_view text, Hive hive, Node& root, std::string& error)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // A line ends with LF, CR LF, or CR CR LF (a CR LF file converted once more): every CR
        // before the LF belongs to the line ending, never to the value data.
        std::string_view line = text.substr(start, end - start);
        while (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }

    auto fail = [&error](std::size_t lineIndex, const std::string& why) {
        error = "line " + std::to_string(lineIndex + 1) + ": " + why;
        return false;
    };

    bool header = false;
    Node* current = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == ';')
            continue;
        // The first line that is neither blank nor a ; comment must be exactly REGEDIT4.
        if (!header) {
            if (line != "REGEDIT4")
                return fail(i, "not a REGEDIT4 file");
            header = true;
            continue;
        }
        if (line.front() == '[') {
            // Three characters at least leave a non-empty path inside the brackets, which makes
            // path.front() below valid.
            if (line.back() != ']' || line.size() < 3)
                return fail(i, "malformed key line");
            std::string_view path = line.substr(1, line.size() - 2);
            if (path.front() == '-')
                return fail(i, "a key deletion has no place in a hive");
            const std::string_view rootName = RootName(hive);
            // The root name is compared ignoring case and must be followed by a backslash or
            // nothing, so HKEY_LOCAL_MACHINEX is refused, while [HKEY_LOCAL_MACHINE] alone selects
            // the root node itself.
            if (path.size() < rootName.size() || !EqualNoCase(path.substr(0, rootName.size()), rootName)
                || (path.size() > rootName.size() && path[rootName.size()] != '\\'))
                return fail(i, "key outside " + std::string(rootName));
            path.remove_prefix(rootName.size());
            // What remains starts with the backslash after the root name, which SplitKey drops; a
            // doubled or trailing backslash would name an empty key.
            if (path.find("\\\\") != std::string_view::npos || path.ends_with('\\'))
                return fail(i, "empty key name");
            current = &FindOrCreate(root, path);
            continue;
        }
        if (current == nullptr)
            return fail(i, "value outside a key");

        Value value;
        std::size_t pos = 0;
        // @ is the default value, stored with an empty name.
        if (line.front() == '@') {
            pos = 1;
        } else if (line.front() == '"') {
            if (!ReadQuoted(line, pos, value.name))
                return fail(i, "malformed value name");
        } else {
            return fail(i, "unexpected text");
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return fail(i, "'=' expected");
        ++pos;
        std::string_view data = Trim(line.substr(pos));
        if (data.empty() || data == "-")
            return fail(i, "value data missing");
        if (data.front() == '"') {
            std::size_t dataPos = 0;
            // Nothing but blanks may follow the closing quote of a text value.
            if (!ReadQuoted(data, dataPos, value.data) || !Trim(data.substr(dataPos)).empty())
                return fail(i, "malformed text value");
            value.isText = true;
        } else {
            // Any other type is kept as written, continuation lines included.
            value.isText = false;
            value.data = std::string(data);
            // A trailing backslash continues raw data on the next line; the lines are joined with
            // LF and each keeps its leading blanks, so WriteHive reproduces them. A backslash on
            // the last line fails, reported on that line.
            while (Trim(lines[i]).ends_with('\\')) {
                if (++i >= lines.size())
                    return fail(i - 1, "continued value without a next line");
                value.data += '\n';
                value.data += TrimEnd(lines[i]);
            }
            // Raw data is written back as read: a CR inside it would reach the file as a stray
            // line break of its own.
            if (value.data.find('\r') != std::string::npos)
                return fail(i, "carriage return inside value data");
        }
        // A value named twice in one key, ignoring case, keeps the later data.
        if (Value* existing = current->value(value.name))
            *existing = std::move(value);
        else
            current->values.push_back(std::move(value));
    }
    if (!header)
        return fail(0, "not a REGEDIT4 file");
    return true;
}

std::string WriteHive(const Node& root, Hive hive)
{
    std::string out = "REGEDIT4\n";
    auto writeNode = [&out](auto& self, const Node& node, const std::string& path, bool isRoot) -> void {
        // The root gets a section only when it has values, but every other key gets one even when
        // empty, so empty keys survive a round trip; parents are written before their children.
        if (!isRoot || !node.values.empty()) {
            out += "\n[" + path + "]\n";
            for (const auto& v : node.values) {
                if (v.name.empty())
                    out += '@';
                else
                    WriteQuoted(out, v.name);
                out += '=';
                if (v.isText)
                    WriteQuoted(out, v.data);
                else
                    out += v.data;
                out += '\n';
            }
        }
        for (const auto& c : node.children)
            self(self, c, path + "\\" + c.name, false);
    };
    writeNode(writeNode, root, std::string(RootName(hive)), true);
    return out;
}

Node* Find(Node& root, std::string_view key)
{
    // An empty key finds the root; any missing part gives null.
    Node* node = &root;
    for (const auto& part : SplitKey(key)) {
        node = node->child(part);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

Node& FindOrCreate(Node& root, std::string_view key)
{
    Node* node = &root;
    for (const auto& part : SplitKey(key)) {
        Node* next = node->child(part);
        if (next == nullptr) {
            // Missing parts are created in order, so "A\B" on an empty tree adds A and then B
            // below it; a new node keeps the case written in key, an existing one keeps its own.
            node->children.push_back(Node{part, {}, {}});
            next = &node->children.back();
        }
        node = next;
    }
    return *node;
}

void SetError(std::string text)
{
    lastError = std::move(text);
}

void ClearError()
{
    lastError.clear();
}

Status Load(Hive hive, Node& root)
{
    bool exists = false;
    Status status = ReadHive(hive, root, exists);
    // Only a missing machine hive goes further: a read error is returned, an existing file has
    // been read, and a missing user hive is simply empty.
    if (status != Status::Ok || exists || hive != Hive::LocalMachine)
        return status;
    // A machine hive is created, seeded, on first use; when it cannot be written the seeded
    // content is still what a reader sees.
    if (Modify(hive, [](Node&, bool&) { return Status::Ok; }) == Status::Ok)
        return ReadHive(hive, root, exists);
    // The no-op Modify above writes a missing machine hive, creating the seeded file, which is
    // then read back; when that write fails, its message is cleared and the seeded tree is
    // returned with Ok, so a reader still sees the LonWorks Path value.
    ClearError();
    root = SeededMachineHive();
    return Status::Ok;
}

Status Modify(Hive hive, const std::function<Status(Node& root, bool& changed)>& change)
{
    const auto path = HivePath(hive);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        SetError("cannot create " + path.parent_path().string() + ": " + ec.message());
        return Status::IoError;
    }
    // An exclusive flock on "<hive>.reg.lock"; the file stays for the next writer.
    auto lockPath = path;
    lockPath += ".lock";
    // The lock lasts until return, covering read, change and rename, so two writers cannot both
    // change the same content and lose one change.
    const FileLock lock(lockPath, FileLock::OnRelease::KeepFile);
    if (!lock.locked()) {
        SetError(lock.error());
        return Status::IoError;
    }
    Node root;
    bool exists = false;
    // Reading under the lock lets the change see every write finished before it; a corrupt file
    // stops here and is not overwritten.
    Status status = ReadHive(hive, root, exists);
    if (status != Status::Ok)
        return status;
    if (!exists && hive == Hive::LocalMachine)
        root = SeededMachineHive();
    bool changed = false;
    status = change(root, changed);
    if (status != Status::Ok)
        return status;
    // A failed change writes nothing; an unchanged hive is written only when its file does not
    // exist yet, which is how Load's empty change creates the machine hive.
    if (!changed && exists)
        return Status::Ok;
    return WriteHiveFile(hive, root);
}

bool IsSerialCommKey(Hive hive, std::string_view key)
{
    // Matches only in the machine hive, comparing SplitKey parts ignoring ASCII case, so extra
    // backslashes in either spelling do not matter.
    if (hive != Hive::LocalMachine)
        return false;
    const auto parts = SplitKey(key);
    const auto wanted = SplitKey(SerialCommKey);
    if (parts.size() != wanted.size())
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!EqualNoCase(parts[i], wanted[i]))
            return false;
    return true;
}

}  // namespace kfreg::detail

// The message of the calling thread's last failure; successful calls do not clear it, so it means
// something only after a non-Ok Status.
const std::string& kfreg::LastErrorMessage()
{
    return detail::lastError;
}
