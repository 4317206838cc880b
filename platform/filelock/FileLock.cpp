#include "platform/filelock/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::FileLock(std::filesystem::path path, OnRelease onRelease) : path_(std::move(path)), onRelease_(onRelease)
{
    // A holder that removes the file on release unlinks it while it still holds the lock. One
    // that opened the file before that and gets the lock afterwards holds it on a file no longer
    // under the name, next to whoever created the name anew: the lock counts only when the name
    // still leads to the file locked, else it is taken again on what the name leads to now.
    for (;;) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = "cannot open " + path_.string() + ": " + std::strerror(errno);
            return;
        }
        int locking = 0;
        while ((locking = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locking != 0) {
            error_ = "cannot lock " + path_.string() + ": " + std::strerror(errno);
            ::close(fd);
            return;
        }
        struct stat held {};
        struct stat named {};
        const bool heldKnown = ::fstat(fd, &held) == 0;
        const bool nameLeads = heldKnown && ::stat(path_.c_str(), &named) == 0;
        if (!heldKnown || (!nameLeads && errno != ENOENT)) {
            error_ = "cannot look at " + path_.string() + ": " + std::strerror(errno);
            ::close(fd);
            return;
        }
        if (nameLeads && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

FileLock::~FileLock()
{
    if (fd_ < 0)
        return;
    if (onRelease_ == OnRelease::RemoveFile)
        ::unlink(path_.c_str());  // while the lock is held, see the constructor
    ::close(fd_);  // closing the descriptor releases the lock
}
