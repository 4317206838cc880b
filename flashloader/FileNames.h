#pragma once
// Load scripts come from a system whose file names ignore case, and the interpreter lower-cases
// every line it runs. A name is therefore looked up as written first and then, part by part,
// without regard to case.

#include <string>

namespace pyrolink {

// The existing path that name denotes when case is ignored; name itself when none matches.
std::string FindFileIgnoringCase(const std::string& name);

}  // namespace pyrolink
