#include "flashloader/FileNames.h"

#include <cctype>
#include <filesystem>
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
    if (name.empty() || fs::exists(path, error))
        return name;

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
        for (fs::directory_iterator it(found, error), end; !error && it != end; it.increment(error)) {
            if (EqualIgnoringCase(it->path().filename().string(), wanted)) {
                found = it->path();
                matched = true;
                break;
            }
        }
        if (!matched)
            return name;
    }
    if (!path.has_root_path())
        return found.lexically_relative(start).string();
    return found.string();
}

}  // namespace pyrolink
