#include "device/DeviceCatalog.h"

namespace {

constexpr WORD kVendor = 0x320F;
constexpr WORD kMouseCable = 0x222E;
constexpr WORD kMouseReceiver = 0x2261;
constexpr WORD kVendorPage = 0xFF1C;
constexpr WORD kVendorUsage = 0x92;
constexpr WORD kConsumerPage = 0x000C;
constexpr WORD kConsumerUsage = 0x01;

// vendor, product, interface, collection, kind, role, present, usage page, usage,
// has partner, partner
DeviceCatalogEntry makeRow(WORD vid, WORD pid, WORD mi, WORD col, WORD kind, WORD role, WORD page,
                           WORD usage, int partner) {
    DeviceCatalogEntry e;
    e.vendorId = vid;
    e.productId = pid;
    e.interfaceNumber = mi;
    e.collection = col;
    e.kind = kind;
    e.role = role;
    e.usagePage = page;
    e.usage = usage;
    e.hasPartner = partner >= 0 ? 1 : 0;
    e.partner = partner >= 0 ? static_cast<WORD>(partner) : 0;
    return e;
}

constexpr int kNone = -1;
const char* const kItemLayout = "XML\\CustomControlXML\\DeviceOption.xml";
const char* const kOptionGroup = "tab_header_device";
const char* const kPowerTab = "device_power_switch";

} // namespace

DeviceKind FamilyKind(DeviceKind kind) {
    switch (kind) {
    case DEVICE_KIND_MOUSE_RECEIVER:
        return DEVICE_KIND_MOUSE;
    case DEVICE_KIND_KEYBOARD_RECEIVER:
        return DEVICE_KIND_KEYBOARD;
    default:
        return kind;
    }
}

bool IsReceiverKind(DeviceKind kind) {
    return kind == DEVICE_KIND_MOUSE_RECEIVER || kind == DEVICE_KIND_KEYBOARD_RECEIVER;
}

const DeviceCatalogTable& DeviceCatalog() {
    static const DeviceCatalogTable table = {
        makeRow(0, 0, 1, 4, 1, ROLE_COMMAND, kVendorPage, kVendorUsage, 2),
        makeRow(0, 0, 1, 3, 1, ROLE_EVENT, kConsumerPage, kConsumerUsage, 3),
        makeRow(0, 0, 1, 4, 9, ROLE_COMMAND, kVendorPage, kVendorUsage, 0),
        makeRow(0, 0, 1, 3, 9, ROLE_EVENT, kConsumerPage, kConsumerUsage, 1),
        makeRow(kVendor, kMouseCable, 1, 4, 2, ROLE_COMMAND, kVendorPage, kVendorUsage, 6),
        makeRow(kVendor, kMouseCable, 1, 3, 2, ROLE_EVENT, kConsumerPage, kConsumerUsage, 7),
        makeRow(kVendor, kMouseReceiver, 1, 4, 6, ROLE_COMMAND, kVendorPage, kVendorUsage, 4),
        makeRow(kVendor, kMouseReceiver, 1, 3, 6, ROLE_EVENT, kConsumerPage, kConsumerUsage, 5),
        makeRow(0, 0, 1, 4, 3, ROLE_COMMAND, kVendorPage, kVendorUsage, kNone),
        makeRow(0, 0, 1, 3, 3, ROLE_EVENT, kConsumerPage, kConsumerUsage, kNone),
        makeRow(0, 0, 3, 0, 7, ROLE_COMMAND, kConsumerPage, kConsumerUsage, kNone),
    };
    return table;
}

const DeviceListPresetTable kDeviceListPresets = {{
    {kItemLayout, kOptionGroup, kPowerTab, "mouse", kVendor, kMouseCable, 2, 0, 1},
    {kItemLayout, kOptionGroup, kPowerTab, "keyboard", 0x0000, 0x0000, 1, 0, 0},
    {kItemLayout, kOptionGroup, kPowerTab, "MousePad", 0x0000, 0x0000, 3, 0, 2},
    {kItemLayout, kOptionGroup, kPowerTab, "HD", 0x0000, 0x0000, 7, 0, 3},
}};

const std::array<DevicePagePreset, kDeviceFamilyCount> kDevicePagePresets = {{
    {"XML\\DeviceXml\\mousedevice.xml", "kavro_light", 15, 11, 1, -1},
    {"XML\\DeviceXml\\keyboarddevice.xml", "kavro_light", 170, 170, 0, -1},
    {"XML\\DeviceXml\\mousepaddevice.xml", "kavro_light", 15, 0, 0, -1},
    {"XML\\DeviceXml\\hs6533device.xml", "kavro_light", 13, 0, 0, -1},
}};

const std::array<UpdateIdentity, kDeviceFamilyCount> kUpdateIdentities = {{
    {1, 1, 0, "KAVRO", "MT42Q09B", "Dorezed A-20D Ivida", "Dorezed A-20D Ivida", ""},
    {1, 1, 0, "KAVRO", "MT42Q08B", "KB", "KB", ""},
    {2, 1, 0, "KAVRO", "MT42Q03B_1", "P60", "P60", ""},
    {0, 1, 0, "KAVRO", "ALL", "AP", "AP", "V0105"},
}};

int FindCatalogRow(std::span<const DeviceCatalogEntry> table, WORD vendorId, WORD productId,
                   WORD kind, WORD role) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DeviceCatalogEntry& e = table[i];
        if (e.vendorId == vendorId && e.productId == productId && e.kind == kind && e.role == role)
            return static_cast<int>(i);
    }
    return -1;
}

const DeviceCatalogData& BuiltInCatalogData() {
    static const DeviceCatalogData data{DeviceCatalog(), kDeviceListPresets};
    return data;
}

int FindDeviceListPreset(std::span<const DeviceListPreset> presets, WORD vendorId, WORD productId,
                         WORD kind, WORD variant) {
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const DeviceListPreset& p = presets[i];
        if (p.vendorId == vendorId && p.productId == productId && p.kind == kind &&
            p.variant == variant)
            return static_cast<int>(i);
    }
    return -1;
}

int FindDeviceListPresetForRow(std::span<const DeviceCatalogEntry> table,
                               std::span<const DeviceListPreset> presets, int row, WORD variant) {
    if (row < 0 || static_cast<std::size_t>(row) >= table.size())
        return -1;
    const DeviceCatalogEntry* source = &table[static_cast<std::size_t>(row)];
    if (IsReceiverKind(source->kind) && source->hasPartner && source->partner < table.size())
        source = &table[source->partner];
    return FindDeviceListPreset(presets, source->vendorId, source->productId,
                                FamilyKind(source->kind), variant);
}

bool CatalogRowsEqual(const DeviceCatalogEntry& a, const DeviceCatalogEntry& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId &&
           a.interfaceNumber == b.interfaceNumber && a.collection == b.collection &&
           a.kind == b.kind && a.role == b.role && a.usagePage == b.usagePage && a.usage == b.usage;
}

bool HasPartnerPresent(std::span<const DeviceCatalogEntry> table, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= table.size())
        return false;
    const DeviceCatalogEntry& e = table[static_cast<std::size_t>(row)];
    if (e.hasPartner != 1 || e.partner >= table.size())
        return false;
    const DeviceCatalogEntry& p = table[e.partner];
    return p.partner == row && p.present == 1 && !p.devicePath.isEmpty();
}
