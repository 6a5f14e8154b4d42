// Bindings follow a macro that leaves the list: to it, factory again; to later ones,
// one down; to earlier ones and to other functions, unchanged.

#include "profile/MacroBindings.h"

#include <gtest/gtest.h>

namespace {

KeyListEntry Entry(WORD button, BYTE type, BYTE p1, BYTE p2 = 0) {
    KeyListEntry e;
    e.current.button = button;
    e.current.type = type;
    e.current.p1 = p1;
    e.current.p2 = p2;
    e.factory.button = button;
    e.factory.type = 0x10;
    e.factory.p1 = static_cast<BYTE>(1u << (button % 5));
    return e;
}

TEST(MacroBindings, DeletingMacroTwoOfFour) {
    std::vector<KeyListEntry> keys = {
        Entry(0, 0x70, 1, 2),                    // earlier macro
        Entry(1, 0x71, 2, 5),                    // the deleted one
        Entry(2, 0x70, 3, 0),                    // later ones move down
        Entry(3, 0x71, 4, 3), Entry(4, 0x10, 2), // not a macro, though p1 is 2
    };
    EXPECT_TRUE(UsesMacro(keys, 2));
    EXPECT_FALSE(UsesMacro(keys, 0));
    ASSERT_TRUE(DropMacroBinding(keys, 2));
    EXPECT_EQ(keys[0].current.p1, 1);
    EXPECT_EQ(keys[1].current, keys[1].factory) << "factory function, own button number";
    EXPECT_EQ(keys[2].current.p1, 2);
    EXPECT_EQ(keys[3].current.p1, 3);
    EXPECT_EQ(keys[3].current.p2, 3) << "the repeat count stays";
    EXPECT_EQ(keys[4].current.p1, 2);
    EXPECT_FALSE(UsesMacro(keys, 4));

    std::vector<KeyListEntry> unrelated = {Entry(0, 0x70, 0), Entry(1, 0x20, 9, 4)};
    EXPECT_FALSE(DropMacroBinding(unrelated, 3));
}

} // namespace
