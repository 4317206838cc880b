#pragma once
// Files named by load scripts. Load scripts come from a system whose file names ignore case, and
// the interpreter lower-cases every line it runs. A name is therefore looked up as written first
// and then, part by part, without regard to case. A relative name in a script is relative to the
// folder of that script (not to the process's current folder), as the scripts are shipped
// together with the files they name.

#include <filesystem>
#include <fstream>
#include <string>

namespace pyrolink {

// The existing path that name denotes when case is ignored; name itself when none matches.
std::string FindFileIgnoringCase(const std::string& name);

// The file a name written in a script denotes: a relative name is taken from folder (the folder
// of the script that names it; an empty folder is the current folder), then looked up ignoring
// case.
std::string FindScriptFile(const std::filesystem::path& folder, const std::string& name);

// Opens a file for reading as bytes. A folder is no file: it does not open.
bool OpenForReading(std::ifstream& file, const std::string& path);

// Appends the rest of an open file to text; false when the system reports a read error. Nothing
// is thrown for a failed read.
bool ReadRest(std::ifstream& file, std::string& text);

}  // namespace pyrolink
