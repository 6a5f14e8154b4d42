/*
 * Maps a button's assignment bytes (type, p1, p2) to the language keys of its name.
 * FindAssignmentRow returns the first row of kAssignmentRows whose type matches and whose masked
 * p1 and p2 equal the row's values. The row's kind then decides the names: a fixed key, modifier
 * names plus a key from KeyCodeTable, a consumer usage from kConsumerRows, or a KeyCodeTable row
 * matched by the full bytes. Silent, Macro and Unknown rows give no names.
 */
#include "mouse/AssignmentEncoding.h"

#include "macro/KeyCodeTable.h"

#include <algorithm>

namespace {
// kAll compares the whole byte, kNone lets any byte match, and kBit7 compares only the top bit.
constexpr BYTE kAll = 0xFF;
constexpr BYTE kNone = 0x00;
constexpr BYTE kBit7 = 0x80;
using K = AssignmentKind;
} // namespace

// The first matching row wins. A type's catch-all row, with both masks kNone, must therefore
// follow that type's specific rows. Any 0xA0 assignment that misses the three named 0xA0 rows
// reaches the KeyTable row.
const std::array<AssignmentRow, 47> kAssignmentRows = {{
    {0x10, kAll, 0x01, kNone, 0, K::Named, "mouse_key_left"},
    {0x10, kAll, 0x02, kNone, 0, K::Named, "mouse_key_right"},
    {0x10, kAll, 0x04, kNone, 0, K::Named, "mouse_key_middle"},
    {0x10, kAll, 0x08, kNone, 0, K::Named, "mouse_key_back"},
    {0x10, kAll, 0x10, kNone, 0, K::Named, "mouse_key_forward"},
    {0x11, kNone, 0, kBit7, kBit7, K::Named, "mouse_key_right_Swing"},
    {0x11, kNone, 0, kBit7, 0, K::Named, "mouse_key_left_Swing"},
    {0x12, kNone, 0, kBit7, kBit7, K::Named, "mouse_key_down_Swing"},
    {0x12, kNone, 0, kBit7, 0, K::Named, "mouse_key_up_Swing"},
    {0x13, kAll, 0x01, kNone, 0, K::Named, "mouse_key_DPI_add"},
    {0x13, kAll, 0x02, kNone, 0, K::Named, "mouse_key_DPI_sub"},
    {0x13, kAll, 0x03, kNone, 0, K::Named, "mouse_key_DPI_loop"},
    {0x14, kNone, 0, kNone, 0, K::Named, "mouse_key_fire_key"},
    {0x15, kNone, 0, kNone, 0, K::Silent, ""},
    {0x16, kNone, 0, kNone, 0, K::Named, "mouse_key_DPI_shift"},
    {0x20, kAll, 0x80, kAll, 0, K::Named, "win_key_text"},
    {0x00, kNone, 0, kNone, 0, K::Keyboard, ""},
    {0x20, kNone, 0, kNone, 0, K::Keyboard, ""},
    {0x21, kNone, 0, kNone, 0, K::Silent, ""},
    {0x22, kAll, 0, kAll, 0, K::Named, "custem_open"},
    {0x22, kAll, 0, kAll, 1, K::Named, "custem_new"},
    {0x22, kAll, 0, kAll, 2, K::Named, "custem_undo"},
    {0x22, kAll, 0, kAll, 3, K::Named, "custem_save"},
    {0x22, kAll, 0, kAll, 4, K::Named, "custem_copy"},
    {0x22, kAll, 0, kAll, 5, K::Named, "custem_cut"},
    {0x22, kAll, 0, kAll, 6, K::Named, "custem_paste"},
    {0x22, kAll, 0, kAll, 7, K::Named, "custem_find"},
    {0x22, kAll, 0, kAll, 8, K::Named, "custem_select_all"},
    {0x23, kAll, 0, kAll, 0, K::Named, "show_window"},
    {0x30, kNone, 0, kNone, 0, K::Consumer, ""},
    {0x40, kAll, 0x01, kNone, 0, K::Named, "system_power"},
    {0x40, kAll, 0x02, kNone, 0, K::Named, "system_sleep"},
    {0x40, kAll, 0x04, kNone, 0, K::Named, "system_wake_up"},
    {0x50, kNone, 0, kNone, 0, K::Silent, ""},
    {0x60, kNone, 0, kNone, 0, K::Silent, ""},
    {0x70, kNone, 0, kNone, 0, K::Macro, ""},
    {0x71, kNone, 0, kNone, 0, K::Macro, ""},
    {0x72, kAll, 0, kNone, 0, K::Named, "gun_1_txt"},
    {0x72, kAll, 1, kNone, 0, K::Named, "gun_2_txt"},
    {0x72, kAll, 2, kNone, 0, K::Named, "gun_3_txt"},
    {0x72, kAll, 3, kNone, 0, K::Named, "gun_4_txt"},
    {0xA0, kAll, 0x02, kNone, 0, K::Named, "mouse_key_smart_key"},
    {0xA0, kAll, 0x00, kNone, 0, K::Named, "com_key_nothing"},
    {0xA0, kAll, 0x1B, kNone, 0, K::Named, "keyboard_key_GM"},
    {0xA0, kNone, 0, kNone, 0, K::KeyTable, ""},
    {0xB0, kNone, 0, kNone, 0, K::Silent, ""},
    {0xC0, kNone, 0, kNone, 0, K::Silent, ""},
}};

// Each consumer usage is matched against the 16-bit value p2 << 8 | p1.
const std::array<ConsumerRow, 18> kConsumerRows = {{
    {0x0183, "media_text"},
    {0x00CD, "media_play"},
    {0x00B7, "media_stop"},
    {0x00B6, "media_prev"},
    {0x00B5, "media_next"},
    {0x00EA, "media_vol_sub"},
    {0x00E9, "media_vol_add"},
    {0x00E2, "media_mute"},
    {0x0223, "web_text"},
    {0x0227, "web_refresh"},
    {0x0226, "wed_stop"},
    {0x0224, "wed_back"},
    {0x0225, "wed_forward"},
    {0x022A, "wed_favorite"},
    {0x0221, "web_search"},
    {0x0194, "media_mypc"},
    {0x0192, "media_calc"},
    {0x018A, "media_mail"},
}};

const AssignmentRow* FindAssignmentRow(BYTE type, BYTE p1, BYTE p2) {
    const auto it =
        std::find_if(kAssignmentRows.begin(), kAssignmentRows.end(), [&](const AssignmentRow& r) {
            // For type 0x13 with p1 0x03, the DPI_add row fails (0x03 is not 0x01) and DPI_loop
            // matches.
            return r.type == type && (p1 & r.p1Mask) == r.p1Value && (p2 & r.p2Mask) == r.p2Value;
        });
    return it == kAssignmentRows.end() ? nullptr : &*it;
}

namespace {

// Modifier names come in bit order 0 to 7, followed by the key's name. An unknown usage gives the
// modifiers only, and usage 0 gives no key name.
QStringList KeyboardNameKeys(BYTE modifiers, BYTE usage) {
    QStringList keys;
    for (int bit = 0; bit < 8; ++bit) {
        const int row = FindModifierRow(static_cast<BYTE>(1u << bit));
        if ((modifiers & (1u << bit)) && row >= 0)
            keys << QString::fromLatin1(KeyCodeTable[static_cast<std::size_t>(row)].nameKey);
    }
    const int row = usage ? FindKeyRowByUsage(usage) : -1;
    if (row >= 0)
        keys << QString::fromLatin1(KeyCodeTable[static_cast<std::size_t>(row)].nameKey);
    return keys;
}

} // namespace

QStringList AssignmentNameKeys(BYTE type, BYTE p1, BYTE p2) {
    const AssignmentRow* row = FindAssignmentRow(type, p1, p2);
    if (!row)
        return {};
    switch (row->kind) {
    case AssignmentKind::Named:
        return {QString::fromLatin1(row->nameKey)};
    case AssignmentKind::Keyboard:
        return KeyboardNameKeys(p1, p2);
    case AssignmentKind::Consumer: {
        // p1 is the low byte and p2 the high byte: p1 0xCD with p2 0x00 gives 0x00CD,
        // "media_play".
        const WORD usage = static_cast<WORD>(p2 << 8 | p1);
        for (const ConsumerRow& c : kConsumerRows) {
            if (c.usage == usage)
                return {QString::fromLatin1(c.nameKey)};
        }
        return {};
    }
    case AssignmentKind::KeyTable: {
        // The full three bytes are looked up in KeyCodeTable, so an assignment without a row there
        // gives no names.
        const int r = FindKeyCodeRowByAssignment(type, p1, p2);
        if (r >= 0)
            return {QString::fromLatin1(KeyCodeTable[static_cast<std::size_t>(r)].nameKey)};
        return {};
    }
    // These kinds have no names of their own, so they give an empty list.
    case AssignmentKind::Silent:
    case AssignmentKind::Macro:
    case AssignmentKind::Unknown:
        break;
    }
    return {};
}
