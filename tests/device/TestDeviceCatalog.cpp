#include "device/DeviceCatalog.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

DeviceCatalogTable attach(DeviceCatalogTable table, std::initializer_list<int> rows) {
    for (int r : rows) {
        table[static_cast<std::size_t>(r)].present = 1;
        table[static_cast<std::size_t>(r)].devicePath = QStringLiteral("/dev/hidraw%1#x").arg(r);
    }
    return table;
}

} // namespace

TEST(DeviceCatalogTable, RowsAreDistinctAndPartnersPointBack) {
    const DeviceCatalogTable& table = DeviceCatalog();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DeviceCatalogEntry& e = table[i];
        EXPECT_TRUE(e.isFree()) << "row " << i;
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(CatalogRowsEqual(e, table[j])) << "rows " << i << " and " << j;
        if (e.hasPartner) {
            ASSERT_LT(e.partner, table.size());
            const DeviceCatalogEntry& p = table[e.partner];
            EXPECT_EQ(p.partner, i) << "row " << i;
            EXPECT_EQ(FamilyKind(p.kind), FamilyKind(e.kind));
            EXPECT_EQ(p.role, e.role);
            EXPECT_NE(IsReceiverKind(p.kind), IsReceiverKind(e.kind));
        }
    }
}

TEST(DeviceCatalogTable, MouseRowsCarryTheRealIds) {
    const DeviceCatalogTable& t = DeviceCatalog();
    struct Row {
        int index;
        WORD pid, col, kind, role, page, usage, partner;
    };
    const Row rows[] = {
        {4, 0x222E, 4, 2, 0, 0xFF1C, 0x92, 6},
        {5, 0x222E, 3, 2, 255, 0x000C, 0x01, 7},
        {6, 0x2261, 4, 6, 0, 0xFF1C, 0x92, 4},
        {7, 0x2261, 3, 6, 255, 0x000C, 0x01, 5},
    };
    for (const Row& r : rows) {
        const DeviceCatalogEntry& e = t[static_cast<std::size_t>(r.index)];
        EXPECT_EQ(e.vendorId, 0x320F);
        EXPECT_EQ(e.productId, r.pid);
        EXPECT_EQ(e.interfaceNumber, 1);
        EXPECT_EQ(e.collection, r.col);
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.role, r.role);
        EXPECT_EQ(e.usagePage, r.page);
        EXPECT_EQ(e.usage, r.usage);
        EXPECT_EQ(e.hasPartner, 1);
        EXPECT_EQ(e.partner, r.partner);
    }
    EXPECT_EQ(t[10].interfaceNumber, 3);
    EXPECT_EQ(t[10].collection, 0);
    EXPECT_EQ(t[10].kind, DEVICE_KIND_HEADSET);
    EXPECT_EQ(t[8].hasPartner, 0);
}

TEST(DeviceCatalogLookup, FindsFirstRowByKey) {
    struct Case {
        WORD vid, pid, kind, role;
        int expected;
    };
    const Case cases[] = {
        {0x320F, 0x222E, 2, 0, 4},
        {0x320F, 0x222E, 2, 255, 5},
        {0x320F, 0x2261, 6, 0, 6},
        {0x320F, 0x2261, 6, 255, 7},
        {0, 0, 1, 0, 0},
        {0, 0, 9, 255, 3},
        {0, 0, 7, 0, 10},
        {0x320F, 0x222E, 6, 0, -1},
        {0x320F, 0x2261, 2, 0, -1},
        {0, 0, 7, 255, -1},
        {0x1234, 0x222E, 2, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCatalogRow(DeviceCatalog(), c.vid, c.pid, c.kind, c.role), c.expected)
            << std::hex << c.vid << ":" << c.pid << " kind " << c.kind << " role " << c.role;
}

TEST(DeviceCatalogLookup, FindsDeviceListPresetByKey) {
    struct Case {
        WORD vid, pid, kind, variant;
        int expected;
    };
    const Case cases[] = {
        {0x320F, 0x222E, 2, 0, 0},
        {0, 0, 1, 0, 1},
        {0, 0, 3, 0, 2},
        {0, 0, 7, 0, 3},
        {0x320F, 0x222E, 2, 1, -1}, // other variant
        {0x320F, 0x2261, 6, 0, -1}, // receiver kinds never match directly
        {0, 0, 9, 0, -1},
        {0x320F, 0x2261, 2, 0, -1}, // receiver product id with the cable kind
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDeviceListPreset(kDeviceListPresets, c.vid, c.pid, c.kind, c.variant),
                  c.expected)
            << std::hex << c.vid << ":" << c.pid << " kind " << c.kind;
}

TEST(DeviceCatalogLookup, ReceiverRowsFindTheirFamilyPresetThroughThePartner) {
    const DeviceCatalogTable& t = DeviceCatalog();
    const DeviceListPresetTable& p = kDeviceListPresets;
    EXPECT_EQ(FindDeviceListPresetForRow(t, p, 6, 0), 0); // mouse behind its receiver
    EXPECT_EQ(FindDeviceListPresetForRow(t, p, 4, 0), 0);
    EXPECT_EQ(FindDeviceListPresetForRow(t, p, 2, 0), 1); // keyboard behind its receiver
    EXPECT_EQ(FindDeviceListPresetForRow(t, p, 8, 0), 2);
    EXPECT_EQ(FindDeviceListPresetForRow(t, p, 10, 0), 3);
    EXPECT_EQ(FindDeviceListPresetForRow(t, p, 11, 0), -1);
    EXPECT_EQ(FindDeviceListPresetForRow(t, p, -1, 0), -1);
}

TEST(DeviceCatalogRows, EqualityIgnoresRunTimeAndPartnerFields) {
    const DeviceCatalogEntry base = DeviceCatalog()[4];
    DeviceCatalogEntry other = base;
    other.present = 1;
    other.devicePath = QStringLiteral("/dev/hidraw0");
    other.hasPartner = 0;
    other.partner = 9;
    EXPECT_TRUE(CatalogRowsEqual(base, other));

    const std::function<void(DeviceCatalogEntry&)> changes[] = {
        [](DeviceCatalogEntry& e) { e.vendorId = 1; },
        [](DeviceCatalogEntry& e) { e.productId = 1; },
        [](DeviceCatalogEntry& e) { e.interfaceNumber = 2; },
        [](DeviceCatalogEntry& e) { e.collection = 1; },
        [](DeviceCatalogEntry& e) { e.kind = 6; },
        [](DeviceCatalogEntry& e) { e.role = 255; },
        [](DeviceCatalogEntry& e) { e.usagePage = 0xC; },
        [](DeviceCatalogEntry& e) { e.usage = 1; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        DeviceCatalogEntry changed = base;
        changes[i](changed);
        EXPECT_FALSE(CatalogRowsEqual(base, changed)) << "change " << i;
    }
}

TEST(DeviceCatalogRows, PartnerTestNeedsThePartnerPresentWithAPath) {
    // Mouse attached by cable and through its receiver at once.
    const DeviceCatalogTable both = attach(DeviceCatalog(), {4, 5, 6, 7});
    EXPECT_TRUE(HasPartnerPresent(both, 6));
    EXPECT_TRUE(HasPartnerPresent(both, 4));
    EXPECT_TRUE(HasPartnerPresent(both, 7));

    const DeviceCatalogTable receiverOnly = attach(DeviceCatalog(), {6, 7});
    EXPECT_FALSE(HasPartnerPresent(receiverOnly, 6));
    EXPECT_TRUE(HasPartnerPresent(receiverOnly, 4)); // row 4 itself need not be present

    DeviceCatalogTable noPath = both;
    noPath[4].devicePath.clear();
    EXPECT_FALSE(HasPartnerPresent(noPath, 6));

    DeviceCatalogTable brokenLink = both;
    brokenLink[4].partner = 7;
    EXPECT_FALSE(HasPartnerPresent(brokenLink, 6));

    const DeviceCatalogTable pad = attach(DeviceCatalog(), {8, 9});
    EXPECT_FALSE(HasPartnerPresent(pad, 8)); // no partner at all
    EXPECT_FALSE(HasPartnerPresent(both, 11));
}

TEST(DeviceCatalogKinds, ReceiverKindsBelongToTheCableFamily) {
    EXPECT_EQ(FamilyKind(DEVICE_KIND_MOUSE_RECEIVER), DEVICE_KIND_MOUSE);
    EXPECT_EQ(FamilyKind(DEVICE_KIND_KEYBOARD_RECEIVER), DEVICE_KIND_KEYBOARD);
    for (DeviceKind k :
         {DEVICE_KIND_KEYBOARD, DEVICE_KIND_MOUSE, DEVICE_KIND_MOUSE_PAD, DEVICE_KIND_HEADSET})
        EXPECT_EQ(FamilyKind(k), k);
}

TEST(DeviceCatalogLookup, BuiltInDataIsTheCompiledInTables) {
    const DeviceCatalogData& data = BuiltInCatalogData();
    for (int i = 0; i < kDeviceCatalogRowCount; ++i)
        EXPECT_TRUE(CatalogRowsEqual(data.rows[static_cast<std::size_t>(i)],
                                     DeviceCatalog()[static_cast<std::size_t>(i)]))
            << "row " << i;
    for (std::size_t i = 0; i < kDeviceListPresets.size(); ++i) {
        EXPECT_STREQ(data.listPresets[i].itemName, kDeviceListPresets[i].itemName);
        EXPECT_EQ(data.listPresets[i].vendorId, kDeviceListPresets[i].vendorId);
        EXPECT_EQ(data.listPresets[i].productId, kDeviceListPresets[i].productId);
    }
}

TEST(DeviceCatalogPresets, FamiliesShareTheirIndexAcrossTables) {
    EXPECT_STREQ(kDeviceListPresets[0].itemName, "mouse");
    EXPECT_STREQ(kDeviceListPresets[3].itemName, "HD");
    EXPECT_STREQ(kDeviceListPresets[2].itemLayoutFile, "XML\\CustomControlXML\\DeviceOption.xml");
    EXPECT_EQ(kDeviceListPresets[0].pageFamily, 1);
    EXPECT_EQ(kDeviceListPresets[1].pageFamily, 0);
    EXPECT_STREQ(kDevicePagePresets[1].pageLayoutFile, "XML\\DeviceXml\\keyboarddevice.xml");
    EXPECT_EQ(kDevicePagePresets[1].lightCount, 170);
    EXPECT_EQ(kDevicePagePresets[0].keyCount, 11);
    EXPECT_EQ(kDevicePagePresets[0].statusPoll, 1);
    for (const DevicePagePreset& p : kDevicePagePresets)
        EXPECT_EQ(p.mouseValue, -1);
    EXPECT_STREQ(kUpdateIdentities[0].modelCode, "MT42Q09B");
    EXPECT_STREQ(kUpdateIdentities[3].versionText, "V0105");
    EXPECT_EQ(kUpdateIdentities[3].category, 0);
}
