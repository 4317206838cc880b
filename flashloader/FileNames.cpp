/*
 * Finds files whose letter case on disk may differ from the name given, and opens and reads them.
 * FindFileIgnoringCase walks the path one part at a time. It keeps each part that exists as
 * written and otherwise takes the first directory entry that matches without regard to case.
 * FindScriptFile first puts a relative name under a folder. OpenForReading refuses directories,
 * and ReadRest appends the rest of an open stream to a string.
 */
#include "flashloader/FileNames.h"

#include <array>
#include <cctype>
#include <system_error>

namespace pyrolink {

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

std::string FindFileIgnoringCase(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(name);
    // An empty name, or one that exists as written, comes back unchanged.
    if (name.empty() || fs::exists(path, error))
        return name;

    // A relative name is searched from ".", and that start is taken off again at the end so the
    // result stays relative.
    fs::path found = path.has_root_path() ? path.root_path() : fs::path(".");
    const fs::path start = found;
    for (const auto& part : path.relative_path()) {
        const std::string wanted = part.string();
        if (wanted == "." || wanted == "..") {
            found /= part;
            continue;
        }
        if (fs::exists(found / part, error)) {
            found /= part;
            continue;
        }
        bool matched = false;
        // The first entry that matches wins; a directory that cannot be listed ends the loop with
        // no match.
        for (fs::directory_iterator it(found, error), end; !error && it != end; it.increment(error)) {
            if (EqualIgnoringCase(it->path().filename().string(), wanted)) {
                found = it->path();
                matched = true;
                break;
            }
        }
        // If any part has no match, the whole name comes back as given.
        if (!matched)
            return name;
    }
    if (!path.has_root_path())
        return found.lexically_relative(start).string();
    return found.string();
}

std::string FindScriptFile(const std::filesystem::path& folder, const std::string& name)
{
    const std::filesystem::path path(name);
    if (name.empty() || path.is_absolute() || folder.empty())
        return FindFileIgnoringCase(name);
    return FindFileIgnoringCase((folder / path).string());
}

bool OpenForReading(std::ifstream& file, const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    file.open(path, std::ios::binary);
    return file.is_open();
}

bool ReadRest(std::ifstream& file, std::string& text)
{
    // The stream reports a failed read as its bad state (no exceptions are enabled on it).
    std::array<char, 65536> buffer;
    // The last short block fails the read but still has gcount characters, which are appended
    // before eof ends the loop.
    while (file.read(buffer.data(), buffer.size()) || file.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(file.gcount()));
        if (file.eof())
            break;
    }
    return !file.bad();
}

}  // namespace pyrolink
