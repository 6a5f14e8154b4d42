#pragma once

// The settings a family offers to other programs (the device API): a table of keys,
// each read and changed through the same steps as the page's own control. A key may
// stand for a numbered row: "dpi.stage.N.colour" with N from 1 to the row's count.
// Values are checked here against the key's type and by the family against its
// range; a value out of range is refused, never brought into range.

#include <QString>
#include <QVariant>

#include <span>

class DevicePage;

enum class SettingType { Integer, Boolean, Text };

struct SettingResult {
    enum class Status { Done, NoSuchSetting, InvalidValue, DeviceBusy, WriteFailed };
    Status status = Status::Done;
    QString text; // why, for the caller

    bool ok() const { return status == Status::Done; }
    static SettingResult Done() { return {}; }
    static SettingResult Invalid(const QString& why) { return {Status::InvalidValue, why}; }
};

// A setting's value as the API carries it: an int, a bool or a QString.
struct DeviceSetting {
    const char* key; // dot-separated; the part "N" stands for the number
    int count;       // numbers 1..count for a key with "N"; 0 otherwise
    SettingType type;
    // index: N - 1 (0 for a key without N). The page has been read.
    QVariant (*get)(DevicePage& page, int index);
    // The value has the setting's type. Changes the page, its profile and the device.
    SettingResult (*set)(DevicePage& page, int index, const QVariant& value);
};

struct DeviceSettingTable {
    std::span<const DeviceSetting> settings;
    // Whether the device missed a write the page made (checked once the page's
    // device work that the change queued has run).
    bool (*writeFailed)(DevicePage& page) = nullptr;
};

// The D-Bus signature of a type's values: "i", "b" or "s".
QString SettingSignature(SettingType type);

// The row of key and its index; nullptr when the table has no such key (a number
// out of its range, with a sign or leading zeros included).
const DeviceSetting* FindSetting(const DeviceSettingTable& table, const QString& key, int* index);

// The keys of a row: "dpi.stage.N" with count 2 gives "dpi.stage.1", "dpi.stage.2".
QString SettingKey(const DeviceSetting& setting, int index);

// A caller's value converted to the setting's type: integers of any D-Bus integer type
// that fit an int, booleans, texts; anything else is refused with why.
bool ValueOfType(SettingType type, const QVariant& value, QVariant* converted, QString* why);

// "#rrggbb" (either case) to red, green, blue; false for anything else.
bool ParseHexColour(const QString& text, int* red, int* green, int* blue);
QString HexColour(int red, int green, int blue);
