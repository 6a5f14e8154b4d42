#pragma once

// The plain message numbers of the program's own windows and threads, in one
// place so that no two modules give one number two meanings.

#include "platform/WinTypes.h"

namespace tivrel {

// Plain message numbers between the program's own windows and threads.
inline constexpr UINT kMsgCopyData = 74;            // WM_COPYDATA
inline constexpr UINT kMsgScreenStrokeBegin = 1012; // screen editor: enable undo
inline constexpr UINT kMsgScreenStrokeEnd = 1013;   // screen editor: refresh thumbnail
inline constexpr UINT kMsgTrayCallback = 1025;      // tray icon callback
inline constexpr UINT kMsgCaptureHook = 1054;       // wParam 0 stop, 1 start key capture
inline constexpr UINT kMsgMenuCommand = 1145;       // menu result
inline constexpr UINT kMsgLanguageChange = 3089;    // apply/reload language
inline constexpr UINT kMsgDeviceArrival = 3090;     // wParam catalogue row
inline constexpr UINT kMsgDeviceRemoval = 3091;     // wParam catalogue row
inline constexpr UINT kMsgOpenSettings = 3093;      // open the settings window centred
inline constexpr UINT kMsgClearUpdateBadge = 3094;  // clear the badge of "setbtn"
// The settings window's workers to its window (payload: the worker's result).
inline constexpr UINT kMsgUpdateResult = 3100;    // wParam entry, lParam UpdateRecord*
inline constexpr UINT kMsgUpdateCheckDone = 3101; // wParam failures, lParam 1 unverified
inline constexpr UINT kMsgUpdateState = 3102;     // wParam entry, lParam UpdateStateChange*
inline constexpr UINT kMsgUpdateProgress = 3103;  // wParam entry, lParam percent
inline constexpr UINT kMsgInstallerEnded = 3104;  // wParam entry
inline constexpr UINT kMsgShowDeviceItem = 3331;  // wParam family, lParam 1 show / 0 hide

} // namespace tivrel
