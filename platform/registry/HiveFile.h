#pragma once
// Inside the registry stand-in: one hive as a tree in memory, its REGEDIT4 text form, and the
// locked read-modify-rename cycle on its file.

#include "platform/registry/Registry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kfreg::detail {

struct Node {
    std::string name;
    std::vector<Value> values;
    std::vector<Node> children;

    Node* child(std::string_view childName);
    Value* value(std::string_view valueName);
};

bool EqualNoCase(std::string_view a, std::string_view b);
std::vector<std::string> SplitKey(std::string_view key);  // empty parts dropped
std::string_view RootName(Hive hive);

// Parses a hive file's text; on failure returns false and sets `error` (with the line number).
bool ParseHive(std::string_view text, Hive hive, Node& root, std::string& error);
std::string WriteHive(const Node& root, Hive hive);

// Finds a key (nullptr when missing); FindOrCreate makes the missing parts.
Node* Find(Node& root, std::string_view key);
Node& FindOrCreate(Node& root, std::string_view key);

void SetError(std::string text);
void ClearError();

// Reads the hive (an HKLM hive that does not exist yet is created and seeded first).
Status Load(Hive hive, Node& root);
// Under the hive's lock: re-reads the file, runs `change`, and when it returns Ok with `changed`
// set (or the file is new), writes the hive to a temporary file and renames it over the old one.
Status Modify(Hive hive, const std::function<Status(Node& root, bool& changed)>& change);

bool IsSerialCommKey(Hive hive, std::string_view key);

}  // namespace kfreg::detail
