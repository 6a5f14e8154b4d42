// The key table of the input hook against the recorder's scan code table: every
// key a macro can hold comes out of some Linux key, exactly as the recorder
// looks it up.

#include "macro/ScanCodeTable.h"
#include "uikit/EvdevKeyTable.h"

#include <QSet>
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

TEST(EvdevKeyTable, EveryScanCodeRowComesFromSomeLinuxKey) {
    for (int i = 0; i < kScanCodeRowCount; ++i) {
        const ScanCodeRow& wanted = ScanCodeTable[i];
        bool found = false;
        for (const EvdevKeyRow& row : EvdevKeyTable) {
            if (row.scanCode == wanted.scanCode && row.extended == wanted.extended &&
                row.vkCode == wanted.keyCode) {
                found = true;
                // What the recorder does with the hook's record.
                EXPECT_EQ(FindScanCodeRow(row.scanCode, row.extended != 0), i)
                    << "evdev " << row.evdevCode;
            }
        }
        EXPECT_TRUE(found) << "scan code row " << i;
    }
    QSet<int> codes;
    for (const EvdevKeyRow& row : EvdevKeyTable) {
        EXPECT_FALSE(codes.contains(row.evdevCode)) << "evdev " << row.evdevCode << " twice";
        codes.insert(row.evdevCode);
    }
}

// The keys whose Linux code and Windows scan code differ, or that are easily mixed up.
TEST(EvdevKeyTable, KeysWhoseCodesDiffer) {
    const struct {
        int evdev;
        int scanCodeRow;
    } cases[] = {
        {KEY_RIGHTSHIFT, 5},  {KEY_RIGHTCTRL, 4},   {KEY_RIGHTALT, 6},
        {KEY_LEFTMETA, 3},    {KEY_RIGHTMETA, 7},   {KEY_SYSRQ, 73},
        {KEY_PRINT, 73},      {KEY_SCROLLLOCK, 74}, {KEY_PAUSE, 75},
        {KEY_INSERT, 76},     {KEY_HOME, 77},       {KEY_PAGEUP, 78},
        {KEY_DELETE, 79},     {KEY_END, 80},        {KEY_PAGEDOWN, 81},
        {KEY_RIGHT, 82},      {KEY_LEFT, 83},       {KEY_DOWN, 84},
        {KEY_UP, 85},         {KEY_NUMLOCK, 86},    {KEY_KPSLASH, 87},
        {KEY_KPASTERISK, 88}, {KEY_KPENTER, 91},    {KEY_KP7, 98},
        {KEY_KPDOT, 102},     {KEY_COMPOSE, 103},   {KEY_102ND, 104},
        {KEY_RO, 105},        {KEY_YEN, 106},       {KEY_KPCOMMA, 107},
        {KEY_MUHENKAN, 108},  {KEY_HENKAN, 109},    {KEY_KATAKANAHIRAGANA, 110},
        {KEY_HANJA, 111},     {KEY_HANGEUL, 112},   {KEY_F11, 71},
        {KEY_ENTER, 44},      {KEY_SLASH, 59},
    };
    for (const auto& c : cases) {
        const EvdevKeyRow* row = FindEvdevKey(c.evdev);
        ASSERT_NE(row, nullptr) << "evdev " << c.evdev;
        const ScanCodeRow& wanted = ScanCodeTable[c.scanCodeRow];
        EXPECT_EQ(row->scanCode, wanted.scanCode) << "evdev " << c.evdev;
        EXPECT_EQ(row->extended, wanted.extended) << "evdev " << c.evdev;
        EXPECT_EQ(row->vkCode, wanted.keyCode) << "evdev " << c.evdev;
    }
    EXPECT_EQ(FindEvdevKey(KEY_MUTE), nullptr); // no row: not reported
    EXPECT_EQ(FindEvdevKey(0), nullptr);
}
