// The keyboard's UI keys against its own keys: the factory layout, the maps built from
// a key table in another order, the macro compaction of a key table write.

#include "keyboard/KeyboardLayout.h"
#include "profile/CKeyboardProfiledata.h"

#include <gtest/gtest.h>

using namespace keyboard;

namespace {

// A keyboard whose device key k holds UI key order[k]; light index 100 + k.
struct FakeKeyboard {
    std::vector<int> order;
    std::vector<BYTE> table;
    std::vector<BYTE> lights;
    explicit FakeKeyboard(std::vector<int> uiKeys) : order(std::move(uiKeys)) {
        for (std::size_t k = 0; k < order.size(); ++k) {
            const KeyBytes b = FactoryKeyLayout()[static_cast<std::size_t>(order[k])];
            table.insert(table.end(), {b.type, b.p1, b.p2});
            lights.push_back(static_cast<BYTE>(100 + k));
        }
    }
    int Count() const { return static_cast<int>(order.size()); }
};

std::vector<KeyListEntry> FactoryKeyList() {
    std::vector<KeyListEntry> list(kUiKeyCount);
    for (int j = 0; j < kUiKeyCount; ++j) {
        const KeyBytes b = FactoryKeyLayout()[static_cast<std::size_t>(j)];
        list[static_cast<std::size_t>(j)].factory = KeyAssignment::FromPacked(
            static_cast<WORD>(j), DWORD{b.type} << 16 | DWORD{b.p1} << 8 | b.p2);
        list[static_cast<std::size_t>(j)].current = list[static_cast<std::size_t>(j)].factory;
    }
    return list;
}

void BindMacro(std::vector<KeyListEntry>& list, int key, int macro) {
    list[static_cast<std::size_t>(key)].current.type = 0x70;
    list[static_cast<std::size_t>(key)].current.p1 = static_cast<BYTE>(macro);
    list[static_cast<std::size_t>(key)].current.p2 = 0;
}

TEST(KeyboardLayout, FactoryLayoutAgreesWithTheFactoryProfile) {
    CKeyboardProfiledata profile;
    profile.LoadSection(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/keyboard.Json"));
    const std::vector<KeyListEntry> keys = profile.GetKeyList();
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(kUiKeyCount));
    for (int j = 0; j < kUiKeyCount; ++j) {
        const KeyBytes b = FactoryKeyLayout()[static_cast<std::size_t>(j)];
        EXPECT_EQ(keys[static_cast<std::size_t>(j)].factory.Packed(),
                  DWORD{b.type} << 16 | DWORD{b.p1} << 8 | b.p2)
            << "UI key " << j;
    }
}

TEST(KeyboardLayout, MapsFollowTheKeyboardsOwnOrder) {
    // Device keys: W, Esc, A, then W again; UI key 63 (Caps Lock) is missing.
    const FakeKeyboard kb({44, 0, 64, 44});
    const KeyMaps maps = BuildKeyMaps(kb.table, kb.lights, kb.Count());
    EXPECT_EQ(maps.keys[44], 0) << "the first device key with the assignment";
    EXPECT_EQ(maps.keys[0], 1);
    EXPECT_EQ(maps.keys[64], 2);
    EXPECT_EQ(maps.keys[63], kNoDeviceKey);
    EXPECT_EQ(maps.lights[0], 101);
    EXPECT_EQ(maps.lights[63], kNoDeviceKey);

    // A key count beyond the table reads no further than the table.
    const KeyMaps clipped = BuildKeyMaps(kb.table, kb.lights, 170);
    EXPECT_EQ(clipped.keys[64], 2);
}

TEST(KeyboardLayout, MacroKeysAreNumberedByFirstUseAndUnmappedKeysLeftAlone) {
    const FakeKeyboard kb({0, 1, 2, 3, 4});
    const KeyMaps maps = BuildKeyMaps(kb.table, kb.lights, kb.Count());
    std::vector<KeyListEntry> list = FactoryKeyList();
    BindMacro(list, 1, 4);  // F1
    BindMacro(list, 3, 2);  // F3
    BindMacro(list, 4, 7);  // F4: macro 7 of 5 does not exist
    BindMacro(list, 40, 3); // Num *: no device key

    EXPECT_EQ(UsedMacros(list, maps.keys, 5), (std::vector<int>{4, 2}));
    const std::vector<BYTE> table = BuildKeyTable(kb.table, list, maps.keys, 5, kb.Count());
    ASSERT_EQ(table.size(), 15u);
    EXPECT_EQ((std::vector<BYTE>(table.begin() + 3, table.begin() + 6)),
              (std::vector<BYTE>{0x70, 0, 0}));
    EXPECT_EQ((std::vector<BYTE>(table.begin() + 9, table.begin() + 12)),
              (std::vector<BYTE>{0x70, 1, 0}));
    const KeyBytes f4 = FactoryKeyLayout()[4];
    EXPECT_EQ((std::vector<BYTE>(table.begin() + 12, table.end())),
              (std::vector<BYTE>{f4.type, f4.p1, f4.p2}));
    // The page's own list keeps its macro numbers.
    EXPECT_EQ(list[1].current.p1, 4);
}

} // namespace
