// Writes <count> text values "<tag>_<i>" under HKLM\<key>, one change at a time, so that several
// of these running together show whether any write is lost. Exit status 0 when every write
// reported success.
#include "platform/registry/Registry.h"

#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer KEY TAG COUNT\n");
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
