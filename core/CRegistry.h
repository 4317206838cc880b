#pragma once
// Registry access for the program: value enumeration under HKEY_LOCAL_MACHINE (the serial-port
// map), text values under HKEY_LOCAL_MACHINE (the plug-in key, the LonWorks folder) and under the
// program's per-user key, subkey enumeration, and deletion of a key with everything below it.
// An instance opens nothing until asked; create one where it is needed.

#include "platform/registry/Registry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CRegistry {
public:
    // The error number a failed setting write leaves (the write itself returns normally).
    static constexpr std::int32_t ErrWriteFailed = static_cast<std::int32_t>(0x80040201u);

    // Value enumeration of HKEY_LOCAL_MACHINE\sSubKeyOrSection. Statuses are the registry's:
    // 0 = a value was delivered; 2 = key missing; 259 = no more values. When the key cannot be
    // opened the outputs stay as they were. KeyValue changes only for text values.
    std::int32_t FindFirstMachineValueKey(const QString& sSubKeyOrSection, QString& KeyName, QString& KeyValue);
    std::int32_t CloseMachineValueKey();
    std::int32_t FindNextMachineValue(QString& KeyName, QString& KeyValue);

    // Subkey enumeration of HKEY_LOCAL_MACHINE\sSection; "" when the key is missing or no
    // subkey is left. The index advances on every call.
    QString FindFirstMachineKey(const QString& sSection);
    QString GetNextMachineKey();

    // The per-user settings: HKEY_CURRENT_USER\SOFTWARE\LonWorks\LCA\Applets\Kestra_Fin\<sSection>.
    QString AppSetting(const QString& sSection, const QString& sKey) const;
    void SetAppSetting(const QString& sSection, const QString& sKey, const QString& sSetting);

    // Text values under HKEY_LOCAL_MACHINE\sSection ("" as sKey is the key's default value).
    // A missing, empty or non-text value reads as "".
    QString MachineSetting(const QString& sSection, const QString& sKey) const;
    void SetMachineSetting(const QString& sSection, const QString& sKey, const QString& sSetting);

    // One value of SetMachineSettings.
    struct Setting {
        QString sKey;
        QString sSetting;
        bool keepPresent = false;  // a non-empty text already there stays as it is
    };
    // Several text values under HKEY_LOCAL_MACHINE\sSection in one write of the hive: all of
    // them, or none when the write fails (which leaves ErrWriteFailed, as a single write does).
    void SetMachineSettings(const QString& sSection, const std::vector<Setting>& settings);

    // Deletes HKEY_LOCAL_MACHINE\sKey with all its subkeys; true when the key is gone. False
    // also when there was no key to delete: ErrNumber() then stays 0, while a deletion that
    // failed leaves ErrWriteFailed with the registry's reason.
    bool DeleteMachineKey(const QString& sKey);

    // ErrWriteFailed after a failed setting write or deletion, with the registry's reason; 0 / ""
    // otherwise.
    std::int32_t ErrNumber() const { return errNumber_; }
    QString ErrDescription() const { return errDescription_; }
    void ClearErr();

private:
    void GetStringValue(kfreg::Hive hive, const QString& key, const QString& valueName, QString& text, bool& success) const;
    void SetStringValue(kfreg::Hive hive, const QString& key, const QString& valueName, const QString& text, bool& success);
    void DeleteKeyTree(kfreg::Hive hive, const std::string& key, bool& success, std::string& failure);
    static QString TrimAtNul(const QString& text);
    void FailWrite();

    std::optional<std::string> valueKey_;  // key opened for value enumeration
    std::uint32_t valueIndex_ = 0;
    std::optional<std::string> subkeyKey_;  // key opened for subkey enumeration
    std::uint32_t subkeyIndex_ = 0;

    std::int32_t errNumber_ = 0;
    QString errDescription_;
};
