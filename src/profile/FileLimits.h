#pragma once

// The largest file of each kind the program reads, in one place. Each is far above
// what the program itself writes for that kind (the figures in brackets), so that
// files from older versions and other machines still load, and far below what would
// hold the program up: a larger file is not one of ours and is treated as damaged.

#include <QtGlobal>

// Any data file, when no kind says otherwise.
inline constexpr qint64 kMaxDataFileBytes = 16 * 1024 * 1024;

// "ProfileList.ini": at most 50 entries (about 4 KiB).
inline constexpr qint64 kMaxProfileListBytes = 256 * 1024;
// A profile (a keyboard profile with its lighting is about 170 KiB).
inline constexpr qint64 kMaxProfileBytes = 4 * 1024 * 1024;
// A profile to import from anywhere on disk.
inline constexpr qint64 kMaxImportBytes = kMaxProfileBytes;
// The colour dialog's swatches and favourites (about 3 KiB).
inline constexpr qint64 kMaxColourFileBytes = 256 * 1024;
// A macro (250 events, about 30 KiB) and the macro index (50 entries).
inline constexpr qint64 kMaxMacroFileBytes = 1024 * 1024;
inline constexpr qint64 kMaxMacroIndexBytes = 256 * 1024;
// A fire-key set (about 19 KiB).
inline constexpr qint64 kMaxFireKeySetBytes = 256 * 1024;
// The light and music tables (about 8 KiB).
inline constexpr qint64 kMaxLightTableBytes = 1024 * 1024;
// The language choice and the program's settings files (under 1 KiB).
inline constexpr qint64 kMaxSettingsFileBytes = 64 * 1024;
