/*
 * Wraps the kfreg registry layer, converting QString to and from UTF-8 std::string on each call.
 * Each of the two enumerations keeps its own key path and index. A FindFirst call sets the key and
 * resets the index to 0, and the matching Next call goes on from there. Before any FindFirst has
 * succeeded, the Next calls return the invalid-handle status or "". Failed writes and deletions do
 * not report through a return value; FailWrite or DeleteMachineKey record them in errNumber_ and
 * errDescription_, which keep their values until ClearErr.
 */
#include "core/CRegistry.h"

namespace {

using kfreg::Hive;
using kfreg::Status;

// These are statuses this class returns itself. It returns 6 when no value enumeration is open and
// 234 when a name or text is too long for the buffers.
constexpr std::int32_t ErrorInvalidHandle = 6;
constexpr std::int32_t ErrorMoreData = 234;
constexpr qsizetype ValueBufferChars = 2048;  // name and data buffers of a value read
constexpr qsizetype KeyBufferChars = 260;     // buffer of a subkey name

const QString AppSettingsKey = QStringLiteral("SOFTWARE\\LonWorks\\LCA\\Applets\\Kestra_Fin\\");

std::string Native(const QString& text)
{
    return text.toStdString();
}

QString FromNative(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

std::int32_t CRegistry::FindFirstMachineValueKey(const QString& sSubKeyOrSection, QString& KeyName, QString& KeyValue)
{
    const std::string key = Native(sSubKeyOrSection);
    if (Status s = kfreg::KeyExists(Hive::LocalMachine, key); s != Status::Ok)
        return static_cast<std::int32_t>(s);
    // On a missing key the function returns before this point, so the previous enumeration key and
    // index stay as they were.
    valueKey_ = key;
    valueIndex_ = 0;
    return FindNextMachineValue(KeyName, KeyValue);
}

std::int32_t CRegistry::CloseMachineValueKey()
{
    if (!valueKey_)
        return ErrorInvalidHandle;
    valueKey_.reset();
    return 0;
}

std::int32_t CRegistry::FindNextMachineValue(QString& KeyName, QString& KeyValue)
{
    if (!valueKey_)
        return ErrorInvalidHandle;
    kfreg::Value value;
    if (Status s = kfreg::EnumValue(Hive::LocalMachine, *valueKey_, valueIndex_, value); s != Status::Ok)
        return static_cast<std::int32_t>(s);
    const QString name = FromNative(value.name);
    const QString data = value.isText ? FromNative(value.data) : QString();
    // The name and the text with its terminating NUL must fit their buffers.
    if (name.size() >= ValueBufferChars || data.size() + 1 > ValueBufferChars)
        return ErrorMoreData;
    KeyName = name;
    // A non-text value delivers its name but leaves KeyValue as it was.
    if (value.isText)
        KeyValue = TrimAtNul(data);
    ++valueIndex_;
    return 0;
}

QString CRegistry::FindFirstMachineKey(const QString& sSection)
{
    const std::string key = Native(sSection);
    if (kfreg::KeyExists(Hive::LocalMachine, key) != Status::Ok)
        return {};
    subkeyKey_ = key;
    subkeyIndex_ = 0;
    return GetNextMachineKey();
}

QString CRegistry::GetNextMachineKey()
{
    if (!subkeyKey_)
        return {};
    std::string name;
    // The index advances even when the enumeration fails, so after a "" the next call asks one
    // place further on.
    const Status s = kfreg::EnumSubkey(Hive::LocalMachine, *subkeyKey_, subkeyIndex_++, name);
    if (s != Status::Ok)
        return {};
    return TrimAtNul(FromNative(name)).left(KeyBufferChars - 1);
}

QString CRegistry::AppSetting(const QString& sSection, const QString& sKey) const
{
    QString text;
    bool success = false;
    // AppSettingsKey ends in a backslash, so the section is appended directly to it.
    GetStringValue(Hive::CurrentUser, AppSettingsKey + sSection, sKey, text, success);
    return success ? text : QString();
}

void CRegistry::SetAppSetting(const QString& sSection, const QString& sKey, const QString& sSetting)
{
    bool success = false;
    SetStringValue(Hive::CurrentUser, AppSettingsKey + sSection, sKey, sSetting, success);
    if (!success)
        FailWrite();
}

QString CRegistry::MachineSetting(const QString& sSection, const QString& sKey) const
{
    QString text;
    bool success = false;
    GetStringValue(Hive::LocalMachine, sSection, sKey, text, success);
    return success ? text : QString();
}

void CRegistry::SetMachineSetting(const QString& sSection, const QString& sKey, const QString& sSetting)
{
    bool success = false;
    SetStringValue(Hive::LocalMachine, sSection, sKey, sSetting, success);
    if (!success)
        FailWrite();
}

void CRegistry::SetMachineSettings(const QString& sSection, const std::vector<Setting>& settings)
{
    std::vector<kfreg::TextSetting> native;
    native.reserve(settings.size());
    for (const Setting& s : settings)
        native.push_back({Native(s.sKey), Native(s.sSetting), s.keepPresent});
    if (kfreg::SetTexts(Hive::LocalMachine, Native(sSection), native) != Status::Ok)
        FailWrite();
}

bool CRegistry::DeleteMachineKey(const QString& sKey)
{
    bool success = false;
    std::string failure;
    DeleteKeyTree(Hive::LocalMachine, Native(sKey), success, failure);
    // Only a deletion that actually failed produces a failure text. A key that was never there
    // leaves both error fields untouched.
    if (!failure.empty()) {
        errNumber_ = ErrWriteFailed;
        errDescription_ = FromNative(failure);
    }
    return success;
}

void CRegistry::ClearErr()
{
    errNumber_ = 0;
    errDescription_.clear();
}

void CRegistry::GetStringValue(Hive hive, const QString& key, const QString& valueName, QString& text, bool& success) const
{
    // success is cleared first so that every early return reports failure. A missing or non-text
    // value leaves text untouched.
    success = false;
    kfreg::Value value;
    if (kfreg::GetValue(hive, Native(key), Native(valueName), value) != Status::Ok || !value.isText)
        return;
    text = TrimAtNul(FromNative(value.data));
    success = true;
}

void CRegistry::SetStringValue(Hive hive, const QString& key, const QString& valueName, const QString& text, bool& success)
{
    success = kfreg::SetText(hive, Native(key), Native(valueName), Native(text)) == Status::Ok;
}

// A key with subkeys cannot be deleted directly: empty it from its first subkey on, depth first.
void CRegistry::DeleteKeyTree(Hive hive, const std::string& key, bool& success, std::string& failure)
{
    // The first reason a deletion failed is kept: a key whose subkey could not be deleted fails
    // next only because it still has that subkey.
    const auto failed = [&failure] {
        if (failure.empty())
            failure = kfreg::LastErrorMessage();
    };
    if (kfreg::DeleteKey(hive, key) == Status::Ok) {
        success = true;
        return;
    }
    if (const Status s = kfreg::KeyExists(hive, key); s != Status::Ok) {
        success = false;  // gone already, or the hive cannot be read
        if (s != Status::NotFound)
            failed();
        return;
    }
    for (;;) {
        std::string subkey;
        // The loop always asks for index 0, because each deleted subkey shifts the rest down.
        // Breaking on the first subkey that cannot be deleted keeps the loop from asking for that
        // subkey forever. For A holding B, which holds C, the order of deletion is C, then B, then
        // A.
        if (kfreg::EnumSubkey(hive, key, 0, subkey) != Status::Ok)
            break;
        // The name is trimmed and cut the way GetNextMachineKey does it, so the path matches the
        // name that enumeration shows.
        const QString name = TrimAtNul(FromNative(subkey)).left(KeyBufferChars - 1);
        bool deleted = false;
        DeleteKeyTree(hive, key + "\\" + Native(name), deleted, failure);
        if (!deleted)
            break;
    }
    success = kfreg::DeleteKey(hive, key) == Status::Ok;
    if (!success)
        failed();
}

QString CRegistry::TrimAtNul(const QString& text)
{
    // Everything from the first NUL on is dropped: "COM1\0x" gives "COM1".
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

void CRegistry::FailWrite()
{
    errNumber_ = ErrWriteFailed;
    errDescription_ = FromNative(kfreg::LastErrorMessage());
}
