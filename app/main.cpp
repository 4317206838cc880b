#include "app/StartUp.h"

#include <csignal>

int main(int argc, char* argv[])
{
    // A file-size limit fails the write that passes it (EFBIG), and the program reports that
    // write as it reports one to a full disk; the signal would kill it instead, unsaved edits
    // and all.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunKestraFin(argc, argv);
}
