// Writes <count> text values "<tag>_<i>" under HKLM\<key>, one change at a time, so that several
// of these running together show whether any write is lost. Exit status 0 when every write
// reported success.
//
// With --killed-before-rename the process is killed (SIGKILL) at the moment its first write has
// filled the temporary file and is about to rename it over the hive: what a machine that stops
// the writer at that moment leaves behind.
#include "platform/registry/Registry.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>

namespace {

bool killedBeforeRename = false;

}  // namespace

// Takes the place of the C library's rename for the registry code linked into this program.
extern "C" int rename(const char* from, const char* to) noexcept
{
    if (killedBeforeRename)
        std::raise(SIGKILL);
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

int main(int argc, char* argv[])
{
    if (argc == 5 && std::strcmp(argv[4], "--killed-before-rename") == 0) {
        killedBeforeRename = true;
        --argc;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer KEY TAG COUNT [--killed-before-rename]\n");
        return 2;
    }
    const std::string key = argv[1];
    const std::string tag = argv[2];
    const int count = std::stoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        const std::string name = tag + "_" + std::to_string(i);
        if (kfreg::SetText(kfreg::Hive::LocalMachine, key, name, name) != kfreg::Status::Ok) {
            std::fprintf(stderr, "%s\n", kfreg::LastErrorMessage().c_str());
            return 1;
        }
    }
    return 0;
}
