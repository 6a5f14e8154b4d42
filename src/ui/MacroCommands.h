#pragma once

// The main window's macro editor commands on the selected device page (mice and
// keyboards). The editor ("MacroControlItem") keeps the macro files; these commands ask
// the questions, show the refusals, keep the key panel's macro list in step and let the
// page follow (bindings, key display). Recording's hook is the main window's.

#include "platform/WinTypes.h"

#include <QString>

class CMacroControlUI;
class DevicePage;
class QWidget;

namespace MacroCommands {

inline constexpr char kFileFilter[] = "Macro Files(*.mac)";
inline constexpr char kActionMenu[] = "XML\\Menus\\macro_action_menu.xml";

CMacroControlUI* PanelOf(DevicePage* page);

void SelectMacro(DevicePage* page);
// Asks "message_text_28"; "message_text_33" at 50 macros.
void Add(DevicePage* page, QWidget* parent);
// "message_text_5" when the name is taken.
void Rename(DevicePage* page, QWidget* parent);
// Asks "message_text_4", and "message_text_2" when keys of the current profile use it.
void Delete(DevicePage* page, QWidget* parent);
// "message_text_34" with the number of actions too many.
void Save(DevicePage* page, QWidget* parent);
void Import(DevicePage* page, QWidget* parent);
void Export(DevicePage* page, QWidget* parent);
// "macro_btn_up", "..._down", "..._uptop", "..._downbottom", "macro_btn_delete",
// "macro_btn_deleteall": the change, then a save; the key settings become pending.
void EditActions(DevicePage* page, const QString& command, QWidget* parent);
// The four move buttons and the action menu's mouse items, then a save.
void InsertAction(DevicePage* page, const QString& command, QWidget* parent);
// The recording mode to capture in (0: nothing starts).
UINT StartRecording(DevicePage* page, const QString& command);
// Stops, saves and marks the key settings pending.
void StopRecording(DevicePage* page, QWidget* parent);
// Whether command is one of the action menu's items this module handles.
bool IsMenuCommand(const QString& command);

} // namespace MacroCommands
