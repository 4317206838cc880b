#pragma once
// The unit's own files (EEPROM, state, flash and RAM dumps) are replaced whole: the new content
// goes to a temporary file beside the target, every write and the flush to the disk are checked,
// and only then is it renamed over the target. A disk that fills up (or a file-size limit) leaves
// the target as it was and the temporary file removed. Plain C++ and POSIX, as the simulator is.

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace unitsim {

// Returns an empty string when the file is in place, else what failed and why.
inline std::string ReplaceFile(const std::string& path, std::string_view bytes)
{
    const std::string temporary = path + ".part";
    const auto failed = [&](const char* step) {
        return std::string("cannot ") + step + " " + path + ": " + std::strerror(errno);
    };
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return failed("write");
    std::string why;
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            why = failed("write");
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    if (why.empty() && ::fsync(fd) != 0)
        why = failed("write");
    if (::close(fd) != 0 && why.empty())
        why = failed("write");
    if (why.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
        why = failed("replace");
    if (!why.empty())
        ::unlink(temporary.c_str());
    return why;
}

}  // namespace unitsim
