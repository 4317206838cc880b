#pragma once
// An exclusive flock() on a lock file, held while the object lives. The kernel releases the lock
// when the holder's descriptor closes, also when the holder is killed: a lock file a dead process
// left (empty, or with whatever it wrote) is taken at once by the next one, never waited out, and
// what the file holds has no say in who holds the lock.
//
// Plain C++20, no Qt; each object opens the file on its own, so threads lock one another out too.

#include <filesystem>
#include <string>

class FileLock {
public:
    // What becomes of the lock file when the lock is released.
    enum class OnRelease { KeepFile, RemoveFile };

    // Waits until the lock is taken, creating the file when needed. locked() is false, with
    // error() saying why, when the file cannot be opened or locked.
    FileLock(std::filesystem::path path, OnRelease onRelease);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path path_;
    OnRelease onRelease_;
    int fd_ = -1;
    std::string error_;
};
