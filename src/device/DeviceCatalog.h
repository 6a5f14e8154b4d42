#pragma once

// The fixed knowledge of which HID collections the program drives and how each
// device family is presented: four constant tables and their look-ups. The rows
// and list presets left at vendor and product 0 get the ids of real devices at
// start from the device ids files (DeviceIds.h); look-ups take the tables they
// search, so that they run on that filled copy.

#include "platform/WinTypes.h"

#include <QString>

#include <array>
#include <span>

// The kind of a catalogue row (16-bit). 4 and 5 occur only as list icon types.
using DeviceKind = WORD;
inline constexpr DeviceKind DEVICE_KIND_KEYBOARD = 1;
inline constexpr DeviceKind DEVICE_KIND_MOUSE = 2;
inline constexpr DeviceKind DEVICE_KIND_MOUSE_PAD = 3;
inline constexpr DeviceKind DEVICE_KIND_MOUSE_RECEIVER = 6;
inline constexpr DeviceKind DEVICE_KIND_HEADSET = 7;
inline constexpr DeviceKind DEVICE_KIND_KEYBOARD_RECEIVER = 9;

// The cable kind of a family: 6 -> 2, 9 -> 1, others unchanged.
DeviceKind FamilyKind(DeviceKind kind);
bool IsReceiverKind(DeviceKind kind);

inline constexpr WORD ROLE_COMMAND = 0;
inline constexpr WORD ROLE_EVENT = 255;

// One supported HID top-level collection. present and devicePath change at run
// time only; a row is free when present is 0 and the path is empty.
struct DeviceCatalogEntry {
    WORD vendorId = 0;
    WORD productId = 0;
    WORD interfaceNumber = 0;
    WORD collection = 0;
    WORD kind = 0;
    WORD role = 0;
    WORD present = 0;
    WORD usagePage = 0;
    WORD usage = 0;
    WORD hasPartner = 0;
    WORD partner = 0;
    QString devicePath;

    bool isFree() const { return present == 0 && devicePath.isEmpty(); }
};

inline constexpr int kDeviceCatalogRowCount = 11;
inline constexpr int kDeviceFamilyCount = 4;

using DeviceCatalogTable = std::array<DeviceCatalogEntry, kDeviceCatalogRowCount>;

// The constant supported-interface table, as compiled in.
const DeviceCatalogTable& DeviceCatalog();

struct DeviceListPreset {
    const char* itemLayoutFile;
    const char* optionGroup;
    const char* powerTabLayout;
    const char* itemName;
    WORD vendorId;
    WORD productId;
    WORD kind;
    WORD variant;
    int pageFamily;
};

struct DevicePagePreset {
    const char* pageLayoutFile;
    const char* lightConfigBaseName;
    int lightCount;
    int keyCount;
    int statusPoll;
    int mouseValue;
};

// The update check's view of a family. version and flag are filled at run time.
struct UpdateIdentity {
    int category; // 0 = the application itself, else a device firmware
    int flag;
    int version;
    const char* brand;
    const char* modelCode;
    const char* name;
    const char* displayName;
    const char* versionText;
};

using DeviceListPresetTable = std::array<DeviceListPreset, kDeviceFamilyCount>;

extern const DeviceListPresetTable kDeviceListPresets;
extern const std::array<DevicePagePreset, kDeviceFamilyCount> kDevicePagePresets;
extern const std::array<UpdateIdentity, kDeviceFamilyCount> kUpdateIdentities;

// The two tables that carry device ids, as one run of the program uses them.
struct DeviceCatalogData {
    DeviceCatalogTable rows;
    DeviceListPresetTable listPresets;
};

// The compiled-in tables: DeviceCatalog() and kDeviceListPresets.
const DeviceCatalogData& BuiltInCatalogData();

// Index of the first row with these four values, or -1.
int FindCatalogRow(std::span<const DeviceCatalogEntry> table, WORD vendorId, WORD productId,
                   WORD kind, WORD role);

// Index of the first device-list preset with these four values, or -1.
int FindDeviceListPreset(std::span<const DeviceListPreset> presets, WORD vendorId, WORD productId,
                         WORD kind, WORD variant);

// The preset of the device at a row: rows reached through a receiver use their
// partner cable row, so a mouse behind its receiver finds the mouse preset.
int FindDeviceListPresetForRow(std::span<const DeviceCatalogEntry> table,
                               std::span<const DeviceListPreset> presets, int row, WORD variant);

// Same interface: everything but present, partner fields and path is equal.
bool CatalogRowsEqual(const DeviceCatalogEntry& a, const DeviceCatalogEntry& b);

// The row's partner links back to it and is present with a path.
bool HasPartnerPresent(std::span<const DeviceCatalogEntry> table, int row);
