#pragma once

// The main window's key assignment commands on the selected device page (mice and
// keyboards; other pages are left alone). The page keeps the key list and talks to the
// device; the panel ("KeySetControlItem") shows and reads one key's function.
//
// Routing (main window):
//   "key_" N click -> PickKey          "key_butt_keysave" -> Apply
//   "key_butt_keydefalut" -> Default   "key_butt_keycancel" -> Cancel
//   "key_butt_prosave" -> Commit       "key_ComBox_check_" N -> Apply
//   item select in a key combo, focus leaving a key number edit -> Apply
//   "keyset_function_combo" -> CategoryChosen, "keyset_macro_over_combo" -> RepeatModeChosen
//   a key captured while "keyset_keyboard_text_edit" has the focus -> CapturedKey

#include "platform/WinTypes.h"

class CKeySetControlUI;
class DevicePage;
class QWidget;

namespace KeyCommands {

// The page's key panel when the page takes key assignments (kind 1 or 2).
CKeySetControlUI* PanelOf(DevicePage* page);

// Click on "key_" n while the key page is shown; the mouse's only left button is
// refused with "message_text_6".
void PickKey(DevicePage* page, int n, QWidget* parent);
void Apply(DevicePage* page, QWidget* parent);
void Default(DevicePage* page, QWidget* parent);
void Cancel(DevicePage* page);
void Commit(DevicePage* page, QWidget* parent);
void CategoryChosen(DevicePage* page, QWidget* parent);
void RepeatModeChosen(DevicePage* page);
void CapturedKey(DevicePage* page, WORD scanCode, bool extended, QWidget* parent);
// The apply, cancel and commit buttons.
void SetPending(DevicePage* page, bool pending);

} // namespace KeyCommands
