// The key code, scan code and mouse action tables.

#include "macro/KeyCodeTable.h"
#include "macro/MouseActionTable.h"
#include "macro/ScanCodeTable.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cstring>

TEST(KeyCodeTable, RowsByKind) {
    ASSERT_EQ(KeyCodeTable.size(), 142u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(KeyCodeTable[i].kind, 0x20);
        EXPECT_EQ(KeyCodeTable[i].p1, 1 << i);
    }
    QSet<int> usages;
    for (int i = 8; i < 114; ++i) {
        EXPECT_EQ(KeyCodeTable[i].kind, 0x20);
        EXPECT_EQ(KeyCodeTable[i].p1, 0);
        usages.insert(KeyCodeTable[i].p2);
    }
    EXPECT_EQ(usages.size(), 106); // every key its own usage
    for (int i = 114; i < 132; ++i)
        EXPECT_EQ(KeyCodeTable[i].kind, 0x30);
    for (int i = 135; i < 140; ++i)
        EXPECT_EQ(KeyCodeTable[i].p2, i - 134);
    QSet<QString> names;
    for (const KeyCodeRow& row : KeyCodeTable)
        names.insert(QString::fromLatin1(row.nameKey));
    EXPECT_EQ(names.size(), 142);
}

TEST(KeyCodeTable, Lookups) {
    const struct {
        int row;
        WORD keyCode;
        BYTE kind, p1, p2;
        const char* name;
    } cases[] = {
        {8, 0x41, 0x20, 0, 0x04, "keyboard_key_A"},
        {44, 0x0D, 0x20, 0, 0x28, "keyboard_key_Enter"},
        {53, 0xDC, 0x20, 0, 0x31, "keyboard_key_xiegang"},
        {91, 0x0101, 0x20, 0, 0x58, "keyboard_key_Num Enter"},
        {113, 0xBF, 0x20, 0, 0x32, "keyboard_key_K42"},
        {116, 0xB3, 0x30, 0xCD, 0x00, "keyboard_key_Media Play Pause"},
        {130, 0xA9, 0x30, 0x26, 0x02, "wed_stop"},
        {133, 0x0104, 0x40, 0x02, 0, "keyboard_key_Sleep"},
        {141, 0, 0xA0, 0x1B, 0, "keyboard_key_GM"},
    };
    for (const auto& c : cases) {
        const KeyCodeRow& row = KeyCodeTable[c.row];
        EXPECT_EQ(row.keyCode, c.keyCode) << c.name;
        EXPECT_EQ(FindKeyCodeRowByAssignment(c.kind, c.p1, c.p2), c.row) << c.name;
        EXPECT_STREQ(row.nameKey, c.name);
    }
    // "/" and K42 share a virtual key; a captured key finds "/".
    EXPECT_EQ(FindKeyCodeRowByKeyCode(0xBF), 59);
    EXPECT_STREQ(KeyCodeTable[59].nameKey, "keyboard_key_/");
    EXPECT_EQ(FindModifierRow(0x20), 5);
    EXPECT_EQ(FindModifierRow(0x03), -1);
    EXPECT_EQ(FindKeyRowByUsage(0x1D), 33);
    EXPECT_EQ(FindKeyCodeRowByAssignment(0x20, 0, 0x00), -1);
}

TEST(ScanCodeTable, ParallelToKeyCodesAndMatchedByFlag) {
    ASSERT_EQ(ScanCodeTable.size(), 113u);
    for (int i = 0; i < 113; ++i)
        EXPECT_EQ(ScanCodeTable[i].keyCode, KeyCodeTable[i].keyCode) << i;
    const struct {
        WORD scan;
        bool extended;
        const char* name;
    } cases[] = {
        {0x36, true, "keyboard_key_RShift"},   {0x45, false, "keyboard_key_Pause"},
        {0x45, true, "keyboard_key_Num Lock"}, {0x37, true, "keyboard_key_Print Scr"},
        {0x37, false, "keyboard_key_Num *"},   {0x1C, true, "keyboard_key_Num Enter"},
        {0x1C, false, "keyboard_key_Enter"},   {0x1D, true, "keyboard_key_RCtrl"},
        {0x56, false, "keyboard_key_K45"},     {0x72, false, "keyboard_key_K151"},
    };
    for (const auto& c : cases) {
        const int row = FindScanCodeRow(c.scan, c.extended);
        ASSERT_GE(row, 0) << c.name;
        EXPECT_STREQ(KeyCodeTable[row].nameKey, c.name);
    }
    EXPECT_EQ(FindScanCodeRow(0x36, false), -1); // no row: the key is ignored
}

TEST(MouseActionTable, Lookups) {
    ASSERT_EQ(MouseActionTable.size(), 15u);
    EXPECT_EQ(FindMouseActionByMessage(0x0201), 0);
    EXPECT_EQ(FindMouseActionByMessage(0x0208), 5);
    EXPECT_EQ(FindMouseActionByMessage(0x020B, 0x10), 6);
    EXPECT_EQ(FindMouseActionByMessage(0x020C, 0x08), 9);
    EXPECT_EQ(FindMouseActionByMessage(0x020B, 0x01), -1);
    EXPECT_EQ(FindMouseActionByMessage(0x020A), -1); // the wheel is not a macro action
    EXPECT_EQ(FindMouseMoveByEventCode(0x85), 12);
    EXPECT_EQ(FindMouseMoveByEventCode(0x04), 11);
    EXPECT_EQ(FindMouseMoveByEventCode(0x81), -1);
    EXPECT_STREQ(MouseActionTable[13].nameKey, "mouse_move_to_down_text");
}
