#pragma once

// Key bindings to macros, which name a macro by its index in the device's macro list:
// what changes when a macro leaves the list.

#include "profile/ProfileRecords.h"

#include <QStringList>

#include <vector>

class CBasicProfiledata;

// Assignment types that play a macro (p1 the macro's index).
inline bool IsMacroBinding(const KeyAssignment& a) {
    return a.type == 0x70 || a.type == 0x71;
}

// Whether a key of list is bound to macro index.
bool UsesMacro(const std::vector<KeyListEntry>& list, int index);

// Macro index is removed: keys bound to it get their factory function back, keys bound
// to a later macro follow it down by one. Whether anything changed.
bool DropMacroBinding(std::vector<KeyListEntry>& list, int index);

// The same in each profile file of paths (through data's scratch section); a changed
// file is written. The number of files changed.
int DropMacroBindingInFiles(CBasicProfiledata& data, const QStringList& paths, int index);
