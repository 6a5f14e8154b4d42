#pragma once

// Device ids as data, in the style of a driver's device files. The catalogue
// leaves the rows of the keyboard (by cable and through its receiver), the mouse
// pad and the headset at vendor and product 0; the device ids files give them the
// ids of real devices. At start the program reads, each file over the ones before:
//   1. DeviceIds.json in the default data folder (shipped beside the program),
//   2. DeviceIds.json in the owner's folder (the program's is $XDG_CONFIG_HOME/tivrel/),
//   3. DeviceIds.json at the device root when the HID layer reads a simulator's
//      root instead of "/" (the simulator's made-up ids, see sim/README.md).
//
//   {"devices": [{"device": "keyboard", "id": "1234:abcd", "name": "My keyboard"}]}
//
// "device" names one of kDeviceIdTargets, "id" is vendor:product as lsusb prints
// it, "name" is optional text for the owner. An entry fills every row of its device
// (command and event rows alike) and the device-list preset of its family. A later
// file's entry replaces an earlier one for the same device. A file that is not JSON
// of this shape, and a bad entry (wrong types, vendor 0, ids built into the
// catalogue, ids another device has, a device listed twice in one file) are skipped
// with a warning that names the file; what they would have filled keeps what it had.

#include "device/DeviceCatalog.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace Json {
class Value;
}

namespace tivrel {

inline constexpr char kDeviceIdsFileName[] = "DeviceIds.json";

// The devices a file may give ids to: the kinds whose rows the catalogue leaves at 0.
struct DeviceIdTarget {
    const char* name; // as written in the file
    DeviceKind kind;
};

inline constexpr std::array<DeviceIdTarget, 4> kDeviceIdTargets = {{
    {"keyboard", DEVICE_KIND_KEYBOARD},
    {"keyboard-receiver", DEVICE_KIND_KEYBOARD_RECEIVER},
    {"mouse-pad", DEVICE_KIND_MOUSE_PAD},
    {"headset", DEVICE_KIND_HEADSET},
}};

// The ids one device took, and the file they came from.
struct DeviceIdAssignment {
    DeviceKind kind = 0;
    WORD vendorId = 0;
    WORD productId = 0;
    QString name;
    QString file;
};

// The ids of the files read so far, over a catalogue.
class DeviceIds {
public:
    explicit DeviceIds(const DeviceCatalogData& base = BuiltInCatalogData());

    // Reads one file over what the files before it gave; a missing file is no error.
    void read(const QString& path);

    // The base tables with the ids taken so far in their rows and list presets.
    DeviceCatalogData catalogue() const;
    // What each device took, by kind; devices without ids are not in it.
    const std::map<DeviceKind, DeviceIdAssignment>& assignments() const { return m_taken; }
    // One line per skipped file or entry, each beginning with the file's path.
    const QStringList& warnings() const { return m_warnings; }

private:
    struct Entry;

    bool readDocument(const QString& path, Json::Value* root);
    void skipFile(const QString& path, const QString& why);
    void take(const QString& path, std::vector<Entry>& entries);
    Entry parseEntry(int number, const Json::Value& value) const;
    // The entry's members, or nothing and why they make no entry.
    std::optional<DeviceIdAssignment> readMembers(const Json::Value& value, QString* why) const;
    // Why no device may take these ids; empty when one may.
    QString refusal(const DeviceIdAssignment& ids) const;
    bool canTake(DeviceKind kind) const;
    const DeviceCatalogEntry* builtInRowWithIds(WORD vendorId, WORD productId) const;
    static void skipContradictions(std::vector<Entry>& entries);
    void skipIdsTakenBefore(std::vector<Entry>& entries) const;

    DeviceCatalogData m_base;
    std::map<DeviceKind, DeviceIdAssignment> m_taken;
    QStringList m_warnings;
};

// The files read at start, in order: DeviceIds.json in the default data folder, in
// the owner's folder, and at the HID layer's device root unless that is "/".
QStringList DeviceIdsFiles(const QString& defaultDataFolder, const QString& ownerFolder);

// Reads the files over the compiled-in tables, writes each warning to the log, and
// returns the tables this run of the program uses.
DeviceCatalogData LoadDeviceCatalogData(const QStringList& files);

} // namespace tivrel
