/*
 * Implements the public registry calls on top of the hive layer: every call builds its own
 * in-memory tree from the hive file, and no tree is kept between calls. Reads go through
 * LoadKeyForRead, which clears the thread's error text, loads the hive and finds the key. Writes
 * clear the error text and hand a lambda to Modify, which re-reads the hive under its lock. The
 * lambda edits the tree and sets `changed` only when the file must be rewritten. Failures set the
 * error text through SetError and return the matching Status.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/HiveFile.h"

#include <algorithm>
#include <cstdlib>

namespace kfreg {
using namespace detail;

namespace {

// With HOME unset, paths fall back below /tmp.
std::filesystem::path HomeDir()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::filesystem::path(home) : std::filesystem::path("/tmp");
}

// Only an absolute value is taken; an empty or relative one (e.g. XDG_CONFIG_HOME=cfg) gives
// $HOME/<fallbackBelowHome> instead.
std::filesystem::path XdgDir(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value == '/')
        return value;
    return HomeDir() / fallbackBelowHome;
}

// The message joins `what`, the hive's root name and the key with a backslash; callers pass
// "key\name" to name a value.
Status Missing(Hive hive, std::string_view key, std::string_view what)
{
    SetError(std::string(what) + " not found: " + std::string(RootName(hive)) + "\\" + std::string(key));
    return Status::NotFound;
}

// Loads the hive for a read and finds the key in it, refreshing the serial-port map first when
// that is the key opened. A missing key is NotFound, with the error message naming it.
Status LoadKeyForRead(Hive hive, std::string_view key, bool opening, Node& root, Node*& node)
{
    ClearError();
    // The refresh runs before the load so that the load sees the updated map; its status is
    // dropped on purpose.
    if (opening && IsSerialCommKey(hive, key))
        RefreshSerialComm();  // a failure shows again in the load below
    if (Status s = Load(hive, root); s != Status::Ok)
        return s;
    node = Find(root, key);
    return node != nullptr ? Status::Ok : Missing(hive, key, "key");
}

// Where a value missing from the key goes, so that the caller's order is kept: right after the
// value listed before it (there by then, written earlier in the same pass), or, for the first of
// the list, right before the next value of the list that is there. Values the list does not
// name keep their places; with no value of the list there, the new ones are appended in order.
std::ptrdiff_t PlaceOfNewValue(Node& node, const std::vector<TextSetting>& settings, std::size_t index)
{
    // The previous setting was inserted or found earlier in this pass, so the lookup is not null.
    // Example: values [A, X] and settings [A, B]: B goes at index 0+1 = 1, giving [A, B, X].
    if (index > 0)
        return node.value(settings[index - 1].name) - node.values.data() + 1;
    // Example: values [X, C] and settings [A, B, C]: A goes before C, at index 1, giving [X, A,
    // C]. Then B goes after A, giving [X, A, B, C].
    for (std::size_t later = 1; later < settings.size(); ++later) {
        if (const Value* value = node.value(settings[later].name))
            return value - node.values.data();
    }
    return static_cast<std::ptrdiff_t>(node.values.size());
}

}  // namespace

std::filesystem::path RegistryDirectory()
{
    // A set but empty variable counts as unset.
    const char* dir = std::getenv("KESTRA_FIN_REGISTRY");
    if (dir != nullptr && *dir != '\0')
        return dir;
    return XdgDir("XDG_CONFIG_HOME", ".config") / "kestra_fin" / "registry";
}

std::filesystem::path HivePath(Hive hive)
{
    return RegistryDirectory() / (hive == Hive::LocalMachine ? "HKLM.reg" : "HKCU.reg");
}

std::filesystem::path DefaultLonWorksPath()
{
    return XdgDir("XDG_DATA_HOME", ".local/share") / "LonWorks";
}

Status KeyExists(Hive hive, std::string_view key)
{
    Node root;
    Node* node = nullptr;
    // Passing `opening` true makes a check of the SERIALCOMM key refresh the port map first.
    return LoadKeyForRead(hive, key, true, root, node);
}

Status CreateKey(Hive hive, std::string_view key)
{
    ClearError();
    return Modify(hive, [key](Node& root, bool& changed) {
        // `changed` is set only when the key was absent, so creating an existing key does not
        // rewrite an existing hive file.
        changed = Find(root, key) == nullptr;
        FindOrCreate(root, key);
        return Status::Ok;
    });
}

Status DeleteKey(Hive hive, std::string_view key)
{
    ClearError();
    // SplitKey drops empty parts, so "" and "\" both name the root here.
    const auto parts = SplitKey(key);
    if (parts.empty()) {
        SetError("the root of a hive cannot be deleted");
        return Status::AccessDenied;
    }
    return Modify(hive, [&](Node& root, bool& changed) {
        Node* parent = &root;
        // The walk stops at the first missing part and leaves `parent` null, which then reports
        // the key as missing.
        for (std::size_t i = 0; i + 1 < parts.size() && parent != nullptr; ++i)
            parent = parent->child(parts[i]);
        Node* node = parent != nullptr ? parent->child(parts.back()) : nullptr;
        if (node == nullptr)
            return Missing(hive, key, "key");
        if (!node->children.empty()) {
            SetError("key has subkeys: " + std::string(RootName(hive)) + "\\" + std::string(key));
            return Status::AccessDenied;
        }
        auto& siblings = parent->children;
        // `node` points into `siblings`, so the pointer difference gives its index for erase.
        siblings.erase(siblings.begin() + (node - siblings.data()));
        changed = true;
        return Status::Ok;
    });
}

Status EnumValue(Hive hive, std::string_view key, std::uint32_t index, Value& out)
{
    Node root;
    Node* node = nullptr;
    // The serial scan runs only for index 0, so a loop from 0 upward scans once instead of at
    // every step.
    if (Status s = LoadKeyForRead(hive, key, index == 0, root, node); s != Status::Ok)
        return s;
    if (index >= node->values.size())
        return Status::NoMoreItems;
    out = node->values[index];
    return Status::Ok;
}

Status EnumSubkey(Hive hive, std::string_view key, std::uint32_t index, std::string& name)
{
    Node root;
    Node* node = nullptr;
    if (Status s = LoadKeyForRead(hive, key, false, root, node); s != Status::Ok)
        return s;
    if (index >= node->children.size())
        return Status::NoMoreItems;
    name = node->children[index].name;
    return Status::Ok;
}

Status ReadValues(Hive hive, std::string_view key, std::vector<Value>& out)
{
    Node root;
    Node* node = nullptr;
    if (Status s = LoadKeyForRead(hive, key, true, root, node); s != Status::Ok)
        return s;
    out = node->values;
    return Status::Ok;
}

Status ReadSubkeys(Hive hive, std::string_view key, std::vector<std::string>& out)
{
    Node root;
    Node* node = nullptr;
    if (Status s = LoadKeyForRead(hive, key, false, root, node); s != Status::Ok)
        return s;
    out.clear();
    for (const auto& c : node->children)
        out.push_back(c.name);
    return Status::Ok;
}

Status GetValue(Hive hive, std::string_view key, std::string_view name, Value& out)
{
    Node root;
    Node* node = nullptr;
    if (Status s = LoadKeyForRead(hive, key, true, root, node); s != Status::Ok)
        return s;
    Value* value = node->value(name);
    // The default value's empty name is shown as "@" in the message.
    if (value == nullptr)
        return Missing(hive, std::string(key) + "\\" + std::string(name.empty() ? "@" : name), "value");
    out = *value;
    return Status::Ok;
}

Status SetText(Hive hive, std::string_view key, std::string_view name, std::string_view text)
{
    return SetTexts(hive, key, {{std::string(name), std::string(text)}});
}

Status SetTexts(Hive hive, std::string_view key, const std::vector<TextSetting>& settings)
{
    ClearError();
    return Modify(hive, [&](Node& root, bool& changed) {
        Node& node = FindOrCreate(root, key);
        for (std::size_t i = 0; i < settings.size(); ++i) {
            const TextSetting& setting = settings[i];
            Value* value = node.value(setting.name);
            if (value == nullptr) {
                // The position is computed before the insert; `value` is not used afterwards.
                node.values.insert(node.values.begin() + PlaceOfNewValue(node, settings, i), {setting.name, true, setting.text});
            } else if (!(setting.keepPresent && value->isText && !value->data.empty())) {
                value->isText = true;
                value->data = setting.text;
            }
        }
        // Set even when every value was left unchanged, so each SetTexts call rewrites the hive.
        changed = true;
        return Status::Ok;
    });
}

Status DeleteValue(Hive hive, std::string_view key, std::string_view name)
{
    ClearError();
    return Modify(hive, [&](Node& root, bool& changed) {
        // Unlike SetTexts, a missing key is not created here; it is reported as NotFound.
        Node* node = Find(root, key);
        if (node == nullptr)
            return Missing(hive, key, "key");
        Value* value = node->value(name);
        if (value == nullptr)
            return Missing(hive, std::string(key) + "\\" + std::string(name), "value");
        node->values.erase(node->values.begin() + (value - node->values.data()));
        changed = true;
        return Status::Ok;
    });
}

}  // namespace kfreg
