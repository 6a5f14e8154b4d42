#pragma once

// The main window's profile commands on the selected device page. Each takes the page
// and the window that owns the questions and notices; a page without a profile panel
// ("DeviceProfileItem") is left alone. Questions and notices go through
// CDeviceProfileUI::ShowProfileMessage (replaceable for tests); the file dialogs
// through SetFileDialogs.
//
// Routing (main window):
//   "device_add_btn" -> Add          "device_sub_btn" -> Delete
//   "device_copy_btn" -> Copy        "device_import_btn" -> Import
//   "device_export_btn" -> Export    "device_reset_btn" -> Reset
//   "device_profile_edit_save_btn" -> Rename
//   "profile_fun_spread_btn" -> FindPanel(page)->ToggleFolded()
//   "device_profile_combo" itemselect -> timer 1055 (400 ms) -> ApplySelected
//   restoring the factory settings -> RestoreFactoryDefaults

#include <QString>

#include <functional>

class CDeviceProfileUI;
class DevicePage;
class QWidget;

namespace ProfileCommands {

inline constexpr char kFileFilter[] = "Profile Files(*.json)";
inline constexpr char kColorOptionFile[] = "color_option_info.config";
// The timer of the main window that switches profiles after a list choice.
inline constexpr unsigned kApplyTimerId = 1055;
inline constexpr unsigned kApplyTimerMs = 400;

// A dialog gets the parent and the filter and returns the chosen path (empty: none).
struct FileDialogs {
    std::function<QString(QWidget* parent, const QString& filter)> open;
    std::function<QString(QWidget* parent, const QString& filter)> save;
};
// Empty members restore the system file dialogs.
void SetFileDialogs(FileDialogs dialogs);
// The chosen path (empty: none), through the dialogs above.
QString OpenFileName(QWidget* parent, const QString& filter);
QString SaveFileName(QWidget* parent, const QString& filter);
// The device page commands' question (true when confirmed) and notice, by language key.
bool Confirmed(QWidget* parent, const char* key);
void Notice(QWidget* parent, const char* key);
// A macro write's result: n > 0 shows "message_text_16" with n (the macros do not fit
// by n events), -1 "message_text_7" (not written), 0 nothing.
void ShowMacroResult(QWidget* parent, int macros);

// The page's profile panel, or nullptr.
CDeviceProfileUI* FindPanel(DevicePage* page);

// Asks "message_text_27", adds a profile and switches the page to it.
void Add(DevicePage* page, QWidget* parent);
// Asks "message_text_29", deletes the selected profile and switches the page to the
// profile that becomes selected (the page must not keep writing a deleted file).
void Delete(DevicePage* page, QWidget* parent);
// Asks "message_text_26" and copies the selected profile.
void Copy(DevicePage* page, QWidget* parent);
// Open-file dialog; a file that is not a profile is refused with
// "message_text_import_refused".
void Import(DevicePage* page, QWidget* parent);
// Save-file dialog (".json" added to a name without suffix); a failure shows
// "message_text_export_failed".
void Export(DevicePage* page, QWidget* parent);
// Renames the selected profile to the name edit's text: "message_text_5" when the
// name is taken, "message_text_25" when only blanks are left; an empty text does
// nothing.
void Rename(DevicePage* page, QWidget* parent);
// Asks "message_text_22"; on yes removes the lighting colour options file, replaces the
// selected profile by the factory profile, loads it into the page and writes it into
// the device.
void Reset(DevicePage* page, QWidget* parent);
// Mouse pages: asks "message_text_22"; on yes the selected profile receives the
// factory section and the key table and performance block are written.
void RestoreFactoryDefaults(DevicePage* page, QWidget* parent);
// Timer 1055: the list's chosen profile becomes the page's profile, is loaded and is
// written into the device (performance block, macros, key table); a macro result is
// shown ("message_text_16" with the count, "message_text_7").
void ApplySelected(DevicePage* page, QWidget* parent);

} // namespace ProfileCommands
