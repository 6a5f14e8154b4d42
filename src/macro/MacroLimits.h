#pragma once

// Limits of the macro store and editor.

inline constexpr int kMaxMacrosPerDevice = 50;
inline constexpr int kMaxEventsPerMacro = 250; // saved and imported macros
inline constexpr int kMaxRecordedRows = 4000;  // rows recording may create
inline constexpr int kMaxMacroDelay = 65535;   // milliseconds
inline constexpr int kMaxMoveDistance = 255;   // pixels, one byte
inline constexpr int kMacroFileVersion = 64;
