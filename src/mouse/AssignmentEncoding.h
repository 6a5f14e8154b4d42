#pragma once

// What the three device bytes (type, p1, p2) of a mouse button function mean, and the
// language key that names each in the key summary list.

#include "platform/WinTypes.h"

#include <QString>
#include <QStringList>

#include <array>

enum class AssignmentKind : BYTE {
    Named,    // nameKey names it
    Silent,   // accepted, shown without text
    Keyboard, // modifier names and key name joined by "+"
    Consumer, // media or browser key, named by the consumer table
    Macro,    // named by the macro's name; p1 is the macro slot
    KeyTable, // named by the keyboard key table row of the same bytes
    Unknown,
};

// A row matches when (p1 & p1Mask) == p1Value and (p2 & p2Mask) == p2Value.
struct AssignmentRow {
    BYTE type;
    BYTE p1Mask;
    BYTE p1Value;
    BYTE p2Mask;
    BYTE p2Value;
    AssignmentKind kind;
    const char* nameKey;
};

struct ConsumerRow {
    WORD usage; // p2 << 8 | p1
    const char* nameKey;
};

extern const std::array<AssignmentRow, 47> kAssignmentRows;
extern const std::array<ConsumerRow, 18> kConsumerRows;

inline constexpr BYTE kTypeMacro = 0x70;
inline constexpr BYTE kTypeMacroRepeat = 0x71;
inline bool IsMacroType(BYTE type) {
    return type == kTypeMacro || type == kTypeMacroRepeat;
}

// The first row that matches, or nullptr.
const AssignmentRow* FindAssignmentRow(BYTE type, BYTE p1, BYTE p2);

// The language keys that name the function, in display order (joined by "+"): one
// key for most functions, the modifiers and the key for keyboard shortcuts; empty
// for silent, unknown and macro functions (the caller names macros).
QStringList AssignmentNameKeys(BYTE type, BYTE p1, BYTE p2);
