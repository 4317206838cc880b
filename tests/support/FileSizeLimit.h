#pragma once
// A disk that fills up, for the life of the object: files this process writes can grow to
// `bytes` bytes; a write past that fails (EFBIG) as a write to a full disk fails (ENOSPC).

#include <QProcess>

#include <csignal>

#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The failing write is the test's subject; the signal would end the process instead.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The same limit for a program the test starts, and only for it, as `ulimit -f` in the
    // user's shell gives it: SIGXFSZ has its default action there (killing the program) unless
    // the program itself sets it aside.
    static void ForProgram(QProcess& program, rlim_t bytes)
    {
        program.setChildProcessModifier([bytes] {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }

private:
    rlimit saved_{};
};
