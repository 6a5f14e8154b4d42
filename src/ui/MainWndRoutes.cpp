/*
 * Holds the main window's three route tables, for UI notifications by type and control name,
 * window messages by number and timers by id, and the lookups over them. Each row points at a
 * small handler that takes the CMainWnd and forwards to the window, its device list, skin or macro
 * helper, or to the profile, key, lighting and macro command modules for the selected page.
 * FindNotifyRoute returns the first row whose type and name match, so row order decides between
 * rows that would both fit. Message rows give either a fixed number or a registered one read at
 * lookup time.
 */
#include "ui/MainWndRoutes.h"

#include "dialogs/CMsgWnd.h"
#include "pages/CKeySetControlUI.h"
#include "pages/CMacroControlUI.h"
#include "platform/DebugLog.h"
#include "platform/RegisteredMessages.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/CMainWnd.h"
#include "ui/GameProfiles.h"
#include "ui/KeyCommands.h"
#include "ui/LightingCommands.h"
#include "ui/MacroCommands.h"
#include "ui/ProfileCommands.h"

#include <QRect>

#include <array>

namespace {

using W = CMainWnd;

// --- Notification handlers ------------------------------------------------------------------

void OnCloseBtn(W& w, TNotifyUI&, int) {
    w.OnCloseButton();
}
void OnHideWindow(W& w, TNotifyUI&, int) {
    w.ShowWindow(false);
}
void OnMinimize(W& w, TNotifyUI&, int) {
    // Minimize, maximize and restore go through WM_SYSCOMMAND, so the window treats them as system
    // commands.
    w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}
void OnMaximize(W& w, TNotifyUI&, int) {
    w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}
void OnRestore(W& w, TNotifyUI&, int) {
    w.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}
void OnDeviceSettings(W& w, TNotifyUI&, int n) {
    // n is the number taken from the control name of a "windowdeviceset_" prefix match.
    w.OpenDesktopDeviceSettings(n);
}
void OnFactoryDefaults(W& w, TNotifyUI&, int) {
    // Without a selected page the factory reset does nothing.
    DevicePage* page = w.SelectedPage();
    if (!page)
        return;
    ProfileCommands::RestoreFactoryDefaults(page, w.GetHWND());
}
void OnSelectPrevious(W& w, TNotifyUI&, int) {
    w.Devices().SelectPrevious();
}
void OnSelectNext(W& w, TNotifyUI&, int) {
    w.Devices().SelectNext();
}
void OnDeviceSelect(W& w, TNotifyUI& msg, int) {
    w.Devices().OnItemSelected(msg.pSender);
}
// A row pointing here is still found, so the notification counts as routed while nothing happens.
void NoAction(W&, TNotifyUI&, int) {}
void OnSkinButton(W& w, TNotifyUI& msg, int) {
    w.Skin().OpenFrame(msg.pSender);
}
void OnSettingsButton(W& w, TNotifyUI&, int) {
    w.OpenSettingsWindow(false);
}

// Profile commands on the selected page.
void OnGameRules(W& w, TNotifyUI&, int) {
    // Both a selected page and the game profile switcher are needed before the rules editor opens.
    if (DevicePage* page = w.SelectedPage(); page && w.GameProfileSwitch())
        w.GameProfileSwitch()->EditRules(page);
}
// One handler body serves every profile button; the row's template argument picks the command,
// called only when a page is selected.
template <void (*Command)(DevicePage*, QWidget*)> void OnProfileCommand(W& w, TNotifyUI&, int) {
    if (DevicePage* page = w.SelectedPage())
        Command(page, w.GetHWND());
}
void OnProfileFold(W& w, TNotifyUI&, int) {
    if (CDeviceProfileUI* panel = ProfileCommands::FindPanel(w.SelectedPage()))
        panel->ToggleFolded();
}

void OnRootSize(W& w, TNotifyUI&, int) {
    w.OnRootSized();
}
void OnProfileChosen(W& w, TNotifyUI&, int) {
    // Choosing a profile in the combo only starts kProfileTimer; the profile is applied later by
    // OnProfileTimer.
    w.StartProfileTimer();
}

// Function pages 1 to 9, in the order of the tab buttons.
template <int Page> void OnFunctionTab(W& w, TNotifyUI&, int) {
    DevicePage* page = w.SelectedPage();
    if (!page)
        return;
    // The page switches its tab first, then the profile panel shows the same tab, then the key
    // panel is hidden.
    page->SelectFunctionTab(Page);
    if (CDeviceProfileUI* panel = ProfileCommands::FindPanel(page))
        panel->SelectFunctionTab(Page);
    // A key is picked again on the key page.
    if (CKeySetControlUI* keys = KeyCommands::PanelOf(page))
        keys->ShowPanel(false);
}

// Lighting panel of the selected page.
template <void (*Command)(DevicePage*)> void OnLighting(W& w, TNotifyUI&, int) {
    // The page is passed even when null; the lighting commands check it themselves through
    // PanelOf.
    Command(w.SelectedPage());
}
template <void (*Command)(DevicePage*, int)> void OnLightingAt(W& w, TNotifyUI&, int n) {
    Command(w.SelectedPage(), n);
}
// A direction option that became selected (its partner's deselection says nothing).
template <int Flag> void OnLightDirection(W& w, TNotifyUI& msg, int) {
    if (msg.pSender && msg.pSender->IsSelected())
        LightingCommands::OnDirection(w.SelectedPage(), Flag);
}
template <bool TakeColour> void OnAudioRead(W& w, TNotifyUI&, int) {
    // The mode combo and the multicolour check pass true here, so the panel's shown colour is read
    // back too.
    LightingCommands::OnAudioRead(w.SelectedPage(), TakeColour);
}
// The option of the colour being edited, when it becomes selected.
void OnAudioColourChoice(W& w, TNotifyUI& msg, int) {
    // Unlike the combo and the multicolour check, choosing which colour is edited reads the panel
    // back without the shown colour.
    if (msg.pSender && msg.pSender->IsSelected())
        LightingCommands::OnAudioRead(w.SelectedPage(), false);
}

// Key assignment panel of the selected page.
void OnPickKey(W& w, TNotifyUI&, int n) {
    // n is the number taken from a "key_" prefix match.
    KeyCommands::PickKey(w.SelectedPage(), n, w.GetHWND());
}
template <void (*Command)(DevicePage*, QWidget*)> void OnKeyCommand(W& w, TNotifyUI&, int) {
    Command(w.SelectedPage(), w.GetHWND());
}
void OnKeyCancel(W& w, TNotifyUI&, int) {
    KeyCommands::Cancel(w.SelectedPage());
}
// A modifier option that became selected (its peers' deselection says nothing).
void OnModifierOption(W& w, TNotifyUI& msg, int) {
    if (msg.pSender && msg.pSender->IsSelected())
        KeyCommands::Apply(w.SelectedPage(), w.GetHWND());
}
void OnRepeatMode(W& w, TNotifyUI&, int) {
    // The repeat mode is taken first, then the key settings are applied with it.
    KeyCommands::RepeatModeChosen(w.SelectedPage());
    KeyCommands::Apply(w.SelectedPage(), w.GetHWND());
}

// Macro editor of the selected page.
template <void (*Command)(DevicePage*, QWidget*)> void OnMacroCommand(W& w, TNotifyUI&, int) {
    Command(w.SelectedPage(), w.GetHWND());
}
void OnMacroSelected(W& w, TNotifyUI&, int) {
    MacroCommands::SelectMacro(w.SelectedPage());
}
void OnMacroActions(W& w, TNotifyUI& msg, int) {
    // The button's own name is passed on; EditActions maps it to a move or a delete.
    MacroCommands::EditActions(w.SelectedPage(), msg.pSender->GetName(), w.GetHWND());
}
void OnMacroInsert(W& w, TNotifyUI& msg, int) {
    MacroCommands::InsertAction(w.SelectedPage(), msg.pSender->GetName(), w.GetHWND());
}

// Recording and key capture.
void OnRecordStart(W& w, TNotifyUI& msg, int) {
    // The sender's name is the recording command, which decides the recording mode.
    w.Macros().StartRecording(msg.pSender->GetName());
}
void OnRecordStop(W& w, TNotifyUI&, int) {
    w.Macros().StopRecording();
}
template <WPARAM On> void OnKeyCaptureFocus(W& w, TNotifyUI&, int) {
    // Focus entering the key text box sends the capture message with 1 and leaving it with 0,
    // which MainWndMacros turns into installing or removing the key capture.
    w.SendMessage(tivrel::kMsgCaptureHook, On, 0);
}
void OnDesktopCapture(W& w, TNotifyUI&, int) {
    if (CMacroControlUI* panel = MacroCommands::PanelOf(w.SelectedPage()))
        panel->OnSystemWideChecked();
}
void OnActionMenu(W& w, TNotifyUI&, int) {
    w.Macros().OpenActionMenu();
}

// Notification type strings, compared with the notification's type in FindNotifyRoute.
constexpr const char* kClick = "click";
constexpr const char* kReturn = "return";
constexpr const char* kSelect = "selectchanged";
constexpr const char* kItemSelect = "itemselect";
constexpr const char* kWindowSize = "windowsize";
constexpr const char* kValueChanged = "valuechanged";
constexpr const char* kKillFocus = "killfocus";
constexpr const char* kSetFocus = "setfocus";
constexpr const char* kMenu = "menu";
constexpr const char* kItemActivate = "itemactivate";
constexpr const char* kColourChanged = "colorchanged";

// Short names for the match kinds used in the table rows.
constexpr auto N = RouteMatch::Name;
constexpr auto NC = RouteMatch::NameCaseSensitive;
constexpr auto P = RouteMatch::Prefix;

// FindNotifyRoute takes the first row whose type and name both match, so an earlier row wins over
// a later one that would also fit. The same control can have rows for several types, e.g.
// "deng_edit_R" has a killfocus row and a return row that both run OnColourEdit, and
// "macro_action" has menu and itemactivate rows.
const NotifyRoute kNotifyRoutes[] = {
    // Clicks: exact names first, then prefixes, then the remaining exact names.
    {kClick, N, "closebtn", &OnCloseBtn},
    {kClick, N, "nodevice_ok_btn", &OnHideWindow},
    {kClick, N, "minbtn", &OnMinimize},
    {kClick, N, "maxbtn", &OnMaximize},
    {kClick, N, "restorebtn", &OnRestore},
    // Background: the skin frame under the caption button.
    {kClick, N, "skinbtn", &OnSkinButton},
    {kClick, N, "setbtn", &OnSettingsButton},
    {kClick, P, "windowdeviceset_", &OnDeviceSettings},
    {kClick, N, "default_btn", &OnFactoryDefaults},
    {kClick, N, "device_add_btn", &OnProfileCommand<&ProfileCommands::Add>},
    {kClick, N, "device_sub_btn", &OnProfileCommand<&ProfileCommands::Delete>},
    {kClick, N, "device_export_btn", &OnProfileCommand<&ProfileCommands::Export>},
    {kClick, N, "device_import_btn", &OnProfileCommand<&ProfileCommands::Import>},
    {kClick, N, "device_copy_btn", &OnProfileCommand<&ProfileCommands::Copy>},
    {kClick, N, "device_reset_btn", &OnProfileCommand<&ProfileCommands::Reset>},
    {kClick, N, "device_games_btn", &OnGameRules},
    {kClick, N, "device_profile_edit_save_btn", &OnProfileCommand<&ProfileCommands::Rename>},
    {kReturn, N, "device_profile_name_edit", &OnProfileCommand<&ProfileCommands::Rename>},
    {kClick, NC, "profile_fun_spread_btn", &OnProfileFold},
    {kClick, NC, "device_select_prev", &OnSelectPrevious},
    {kClick, NC, "device_select_next", &OnSelectNext},
    {kClick, P, "color_option_", &OnLightingAt<&LightingCommands::OnSwatch>},
    {kClick, P, "audiocolor_option_", &OnLightingAt<&LightingCommands::OnAudioSwatch>},
    {kClick, N, "Close_bkColor_btn", &OnLighting<&LightingCommands::OnCloseBackground>},
    {kClick, P, "key_", &OnPickKey},
    {kClick, N, "key_butt_keysave", &OnKeyCommand<&KeyCommands::Apply>},
    {kClick, N, "key_butt_keydefalut", &OnKeyCommand<&KeyCommands::Default>},
    {kClick, N, "key_butt_keycancel", &OnKeyCancel},
    {kClick, N, "key_butt_prosave", &OnKeyCommand<&KeyCommands::Commit>},
    {kClick, N, "macro_btn_starredio", &OnRecordStart},
    {kClick, N, "macro_btn_stopredio", &OnRecordStop},
    {kClick, N, "macro_btn_name_add", &OnMacroCommand<&MacroCommands::Add>},
    {kClick, N, "macro_btn_name_sub", &OnMacroCommand<&MacroCommands::Delete>},
    {kClick, N, "macro_btn_name_edit", &OnMacroCommand<&MacroCommands::Rename>},
    {kClick, N, "macro_btn_save", &OnMacroCommand<&MacroCommands::Save>},
    {kClick, N, "macro_btn_cancel", &OnMacroSelected},
    {kClick, N, "macro_btn_export", &OnMacroCommand<&MacroCommands::Export>},
    {kClick, N, "macro_btn_import", &OnMacroCommand<&MacroCommands::Import>},
    {kClick, N, "macro_btn_up", &OnMacroActions},
    {kClick, N, "macro_btn_down", &OnMacroActions},
    {kClick, N, "macro_btn_uptop", &OnMacroActions},
    {kClick, N, "macro_btn_downbottom", &OnMacroActions},
    {kClick, N, "macro_btn_delete", &OnMacroActions},
    {kClick, N, "macro_btn_deleteall", &OnMacroActions},
    {kClick, NC, "macro_inset_moveleftkey_btn", &OnMacroInsert},
    {kClick, NC, "macro_inset_moverightkey_btn", &OnMacroInsert},
    {kClick, NC, "macro_inset_moveupkey_btn", &OnMacroInsert},
    {kClick, NC, "macro_inset_movedownkey_btn", &OnMacroInsert},
    // Options and tabs: prefixes first, then exact names.
    {kSelect, N, "synchro_device_select", &NoAction},
    {kSelect, P, "key_ComBox_check_", &OnModifierOption},
    {kSelect, N, "macro_check_desktop", &OnDesktopCapture},
    {kSelect, N, "device_select", &OnDeviceSelect},
    {kSelect, N, "deng_Op_tab", &OnFunctionTab<1>},
    {kSelect, N, "key_Op_tab", &OnFunctionTab<2>},
    {kSelect, N, "macro_Op_tab", &OnFunctionTab<3>},
    {kSelect, N, "system_Op_tab", &OnFunctionTab<4>},
    {kSelect, N, "cursor_Op_tab", &OnFunctionTab<5>},
    {kSelect, N, "6533_voice_Op_tab", &OnFunctionTab<6>},
    {kSelect, N, "magic_Op_tab", &OnFunctionTab<7>},
    {kSelect, N, "Virtual7.1_Op_tab", &OnFunctionTab<8>},
    {kSelect, N, "screen_Op_tab", &OnFunctionTab<9>},
    {kSelect, N, "deng_FXL_check", &OnLightDirection<1>},
    {kSelect, N, "deng_FXR_check", &OnLightDirection<0>},
    {kSelect, N, "deng_7color_check", &OnLighting<&LightingCommands::OnMultiColour>},
    {kSelect, N, "deng_7audiocolor_check", &OnAudioRead<true>},
    {kSelect, N, "audio_BkColor_check", &OnAudioColourChoice},
    {kSelect, N, "audio_FgColor_check", &OnAudioColourChoice},
    // Sliders.
    {kValueChanged, N, "deng_light_slider", &OnLighting<&LightingCommands::OnBrightness>},
    {kValueChanged, N, "deng_speed_slider", &OnLighting<&LightingCommands::OnSpeed>},
    // Edit boxes: prefixes first.
    {kKillFocus, N, "deng_edit_R", &OnLighting<&LightingCommands::OnColourEdit>},
    {kKillFocus, N, "deng_edit_G", &OnLighting<&LightingCommands::OnColourEdit>},
    {kKillFocus, N, "deng_edit_B", &OnLighting<&LightingCommands::OnColourEdit>},
    {kKillFocus, N, "deng_audioedit_R", &OnLighting<&LightingCommands::OnAudioEdit>},
    {kKillFocus, N, "deng_audioedit_G", &OnLighting<&LightingCommands::OnAudioEdit>},
    {kKillFocus, N, "deng_audioedit_B", &OnLighting<&LightingCommands::OnAudioEdit>},
    {kKillFocus, N, "keyset_mouseswing_num_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_mouseswing_delay_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_mouseswing_speed_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_mousewheel_num_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_mousewheel_delay_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_mousewheel_speed_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_mousefire_interval_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_mousefire_num_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "keyset_macro_cycle_edit", &OnKeyCommand<&KeyCommands::Apply>},
    {kKillFocus, N, "macro_delay", &OnMacroCommand<&MacroCommands::Save>},
    {kKillFocus, N, "keyset_keyboard_text_edit", &OnKeyCaptureFocus<0>},
    {kSetFocus, N, "keyset_keyboard_text_edit", &OnKeyCaptureFocus<1>},
    // Return in a colour box commits it as leaving the box does.
    {kReturn, N, "deng_edit_R", &OnLighting<&LightingCommands::OnColourEdit>},
    {kReturn, N, "deng_edit_G", &OnLighting<&LightingCommands::OnColourEdit>},
    {kReturn, N, "deng_edit_B", &OnLighting<&LightingCommands::OnColourEdit>},
    {kReturn, N, "deng_audioedit_R", &OnLighting<&LightingCommands::OnAudioEdit>},
    {kReturn, N, "deng_audioedit_G", &OnLighting<&LightingCommands::OnAudioEdit>},
    {kReturn, N, "deng_audioedit_B", &OnLighting<&LightingCommands::OnAudioEdit>},
    // Palettes.
    {kColourChanged, N, "deng_Color_Pallet", &OnLighting<&LightingCommands::OnPaletteChanged>},
    {kColourChanged, N, "deng_audioColor_Pallet", &OnLighting<&LightingCommands::OnAudioPalette>},
    // Lists and combo boxes.
    {kItemSelect, N, "device_profile_combo", &OnProfileChosen},
    {kItemSelect, N, "light_combo_modeSelect", &OnLighting<&LightingCommands::OnModeSelected>},
    {kItemSelect, N, "light_combo_ZZCCmodeSelect", &OnLighting<&LightingCommands::OnAlternateMode>},
    {kItemSelect, N, "light_combo_custommodeSelect", &OnLighting<&LightingCommands::OnCustomGroup>},
    {kItemSelect, N, "light_combo_audiomodeSelect", &OnAudioRead<true>},
    {kItemSelect, N, "keyset_function_combo", &OnKeyCommand<&KeyCommands::CategoryChosen>},
    {kItemSelect, N, "keyset_macro_over_combo", &OnRepeatMode},
    {kItemSelect, N, "keyset_mousekey_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_mouseswing_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_mousewheel_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_mousedpi_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_media_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_system_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_macro_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_gunkey_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "keyset_combokey_combo", &OnKeyCommand<&KeyCommands::Apply>},
    {kItemSelect, N, "macro_name_list", &OnMacroSelected},
    // Other notifications.
    {kWindowSize, N, "root", &OnRootSize},
    {kMenu, N, "macro_action", &OnActionMenu},
    {kItemActivate, N, "macro_action", &OnActionMenu},
};

// --- Message handlers ---------------------------------------------------------------------------

void OnIdentity(W& w, WPARAM wParam, LPARAM lParam) {
    // The format's "%xd" prints the hexadecimal number followed by a 'd'.
    TIVREL_DEBUG(QStringLiteral("软件标示 %1，%2d%3d")
                     .arg(tivrel::g_uMsgProductIdentity)
                     .arg(wParam, 0, 16)
                     .arg(lParam, 0, 16));
    w.OnIdentityMessage(wParam, lParam);
}
void OnLightSwitch(W& w, WPARAM wParam, LPARAM lParam) {
    w.OnLightControlSwitch(wParam, lParam);
}
void OnServiceTool(W& w, WPARAM, LPARAM) {
    w.ReportToServiceTool();
}
void OnPower(W& w, WPARAM wParam, LPARAM) {
    w.OnPowerBroadcast(wParam);
}
void OnTray(W& w, WPARAM, LPARAM lParam) {
    // A left-button release on the tray icon toggles the window; a right-button release does not
    // open the menu at once but starts kTrayMenuTimer, whose route opens it after kTrayMenuDelay.
    if (lParam == WM_LBUTTONUP)
        w.ToggleFromTray();
    else if (lParam == WM_RBUTTONUP)
        w.SetTimer(CMainWnd::kTrayMenuTimer, CMainWnd::kTrayMenuDelay);
}
void OnMenu(W& w, WPARAM wParam, LPARAM) {
    // wParam carries a MenuCmd pointer; a null one is ignored, otherwise the item's name goes to
    // the window's menu handling.
    if (const auto* cmd = reinterpret_cast<const MenuCmd*>(wParam))
        w.OnMenuCommand(cmd->szName);
}
void OnDpiNotice(W&, WPARAM, LPARAM) {
    TIVREL_DEBUG(QStringLiteral("界面 DPI 1发生变化"));
}
void OnShowProgress(W& w, WPARAM, LPARAM) {
    if (CControlUI* progress = w.GetPaintManager()->FindControl(QStringLiteral("setting_progress")))
        progress->SetVisible(true);
}
void OnLanguage(W& w, WPARAM wParam, LPARAM) {
    w.OnLanguageMessage(static_cast<int>(wParam));
}
void OnArrival(W& w, WPARAM wParam, LPARAM) {
    w.Devices().OnDeviceArrived(static_cast<int>(wParam));
}
void OnRemoval(W& w, WPARAM wParam, LPARAM) {
    w.Devices().OnDeviceLost(static_cast<int>(wParam));
}
void OnShowItem(W& w, WPARAM wParam, LPARAM lParam) {
    // wParam is narrowed to int and lParam becomes true when non-zero.
    w.Devices().OnShowItemMessage(static_cast<int>(wParam), lParam != 0);
}
void OnUpdateBadge(W& w, WPARAM, LPARAM) {
    // The badge is a control of its own: the button's foreground is its icon.
    if (CControlUI* badge = w.GetPaintManager()->FindControl(QStringLiteral("setbtn_badge")))
        badge->SetVisible(false);
}
void OnOpenSettings(W& w, WPARAM, LPARAM) {
    w.OpenSettingsWindow(true);
}
void OnDisplayChange(W& w, WPARAM, LPARAM) {
    w.OnDisplayChanged();
}
// For rows that must be found but have nothing to do.
void OnMessageNoAction(W&, WPARAM, LPARAM) {}
void OnActivate(W& w, WPARAM wParam, LPARAM) {
    w.OnActivated(wParam != 0);
}
// The start is meant to show the window once, already laid out: the log says how often.
void OnShowWindow(W& w, WPARAM wParam, LPARAM) {
    // Only a show (wParam non-zero) of an existing window is logged, with its size at that moment.
    if (QWidget* hWnd = w.GetHWND(); hWnd && wParam != 0)
        TIVREL_DEBUG(
            QStringLiteral("main window shown at %1x%2").arg(hWnd->width()).arg(hWnd->height()));
}
void OnPointerEnter(W& w, WPARAM, LPARAM) {
    TIVREL_DEBUG(QStringLiteral("鼠标移入"));
    w.OnPointerInside(true);
}
void OnPointerLeave(W& w, WPARAM, LPARAM) {
    TIVREL_DEBUG(QStringLiteral("鼠标移出"));
    w.OnPointerInside(false);
}
void OnInstallerReport(W& w, WPARAM wParam, LPARAM lParam) {
    w.ForwardInstallerReport(wParam, lParam);
}
void OnDpiChanged(W& w, WPARAM wParam, LPARAM lParam) {
    // Only the low 16 bits of wParam are passed as the DPI, and lParam is taken as a pointer to
    // the suggested rectangle.
    w.OnDpiChanged(static_cast<int>(wParam & 0xFFFF), reinterpret_cast<const QRect*>(lParam));
}

void OnCaptureHook(W& w, WPARAM wParam, LPARAM) {
    // wParam 1 or 0 comes from OnKeyCaptureFocus through kMsgCaptureHook.
    w.Macros().OnCaptureMessage(wParam);
}
void OnSingleKey(W& w, WPARAM, LPARAM lParam) {
    w.Macros().OnSingleKey(lParam);
}
// Mode tells the macro editor where recorded keys go (append, before, after or replace); there is
// one instantiation per hook message.
template <UINT Mode> void OnRecordedKey(W& w, WPARAM wParam, LPARAM lParam) {
    w.Macros().OnKeyMessage(Mode, wParam, lParam);
}
template <UINT Mode> void OnRecordedButton(W& w, WPARAM wParam, LPARAM lParam) {
    // Only the append mode's mouse messages are logged.
    if (Mode == CDeviceHook::kRecordAppend)
        TIVREL_DEBUG(QStringLiteral("WM_HOOK_KEY_MSMACRO"));
    w.Macros().OnMouseMessage(Mode, wParam, lParam);
}

// Local value for the display-change message used in the table.
constexpr UINT WM_DISPLAYCHANGE = 126;

// Rows with a registered pointer have number 0 and match the value stored behind the pointer. The
// third field is true exactly for the rows after the device-message gate comment.
const MessageRoute kMessageRoutes[] = {
    {0, &tivrel::g_uMsgProductIdentity, false, false, &OnIdentity},
    {0, &tivrel::g_uMsgLightControlSwitch, false, false, &OnLightSwitch},
    {0, &tivrel::g_uMsgServiceToolRequest, false, false, &OnServiceTool},
    {CMainWnd::WM_POWERBROADCAST, nullptr, false, false, &OnPower},
    {WM_ACTIVATE, nullptr, false, false, &OnActivate},
    {WM_SHOWWINDOW, nullptr, false, false, &OnShowWindow},
    {WM_MOUSEHOVER, nullptr, false, false, &OnPointerEnter},
    {WM_MOUSELEAVE, nullptr, false, false, &OnPointerLeave},
    {0, &tivrel::g_uMsgInstallerReport, false, false, &OnInstallerReport},
    {WM_DPICHANGED, nullptr, false, false, &OnDpiChanged},
    {tivrel::kMsgCaptureHook, nullptr, false, false, &OnCaptureHook},
    {0, &tivrel::WM_HOOK_KEY_SINGLEKEY_MSG, false, true, &OnSingleKey},
    {0, &tivrel::WM_HOOK_KEY_HITKEY_MSG, false, true, &OnMessageNoAction},
    {0, &tivrel::WM_HOOK_KEY_KBMACRO_MSG, false, true, &OnRecordedKey<CDeviceHook::kRecordAppend>},
    {0, &tivrel::WM_HOOK_KEY_KBMACROPREVIOUS_MSG, false, true,
     &OnRecordedKey<CDeviceHook::kRecordBefore>},
    {0, &tivrel::WM_HOOK_KEY_KBMACROLATER_MSG, false, true,
     &OnRecordedKey<CDeviceHook::kRecordAfter>},
    {0, &tivrel::WM_HOOK_KEY_KBMACROSINGLE_MSG, false, true,
     &OnRecordedKey<CDeviceHook::kRecordReplace>},
    {0, &tivrel::WM_HOOK_KEY_MSMACRO_MSG, false, true,
     &OnRecordedButton<CDeviceHook::kRecordAppend>},
    {0, &tivrel::WM_HOOK_KEY_MSMACROPREVIOUS_MSG, false, true,
     &OnRecordedButton<CDeviceHook::kRecordBefore>},
    {0, &tivrel::WM_HOOK_KEY_MSMACROLATER_MSG, false, true,
     &OnRecordedButton<CDeviceHook::kRecordAfter>},
    {0, &tivrel::WM_HOOK_KEY_MSMACROSINGLE_MSG, false, true,
     &OnRecordedButton<CDeviceHook::kRecordReplace>},
    // Only while the device-message gate is open:
    {WM_DISPLAYCHANGE, nullptr, true, false, &OnDisplayChange},
    {tivrel::kMsgTrayCallback, nullptr, true, false, &OnTray},
    {tivrel::kMsgMenuCommand, nullptr, true, true, &OnMenu},
    {1224, nullptr, true, false, &OnDpiNotice},
    {3072, nullptr, true, false, &OnShowProgress},
    {tivrel::kMsgLanguageChange, nullptr, true, false, &OnLanguage},
    {tivrel::kMsgDeviceArrival, nullptr, true, false, &OnArrival},
    {tivrel::kMsgDeviceRemoval, nullptr, true, false, &OnRemoval},
    {tivrel::kMsgOpenSettings, nullptr, true, false, &OnOpenSettings},
    {tivrel::kMsgClearUpdateBadge, nullptr, true, false, &OnUpdateBadge},
    {3330, nullptr, true, false, &OnMessageNoAction},
    {tivrel::kMsgShowDeviceItem, nullptr, true, false, &OnShowItem},
};

// --- Timers --------------------------------------------------------------------------------------

void OnTrayMenuTimer(W& w) {
    w.OpenTrayMenu();
}
void OnProfileTimer(W& w) {
    // The profile chosen in the combo is applied when kProfileTimer fires, on the page selected at
    // that moment; without a page nothing happens.
    if (DevicePage* page = w.SelectedPage())
        ProfileCommands::ApplySelected(page, w.GetHWND());
}

const TimerRoute kTimerRoutes[] = {
    {CMainWnd::kTrayMenuTimer, &OnTrayMenuTimer},
    {CMainWnd::kProfileTimer, &OnProfileTimer},
};

} // namespace

std::span<const NotifyRoute> MainWndNotifyRoutes() {
    // The array converts to a span over all its rows; the table has static storage, so the span
    // stays valid.
    return kNotifyRoutes;
}

std::span<const MessageRoute> MainWndMessageRoutes() {
    return kMessageRoutes;
}

std::span<const TimerRoute> MainWndTimerRoutes() {
    return kTimerRoutes;
}

const NotifyRoute* FindNotifyRoute(const QString& type, const QString& name, int* index) {
    // An empty name matches no row.
    if (name.isEmpty())
        return nullptr;
    QString prefix;
    int number = 0;
    // The name is split once before the scan; prefix rows get the number taken from it, all other
    // rows get 0.
    SplitControlName(name, &prefix, &number);
    for (const NotifyRoute& row : kNotifyRoutes) {
        if (type != QLatin1String(row.type) || !RouteMatches(row.match, row.name, name))
            continue;
        // index may be null when the caller needs only the row.
        if (index)
            *index = row.match == RouteMatch::Prefix ? number : 0;
        return &row;
    }
    return nullptr;
}

const MessageRoute* FindMessageRoute(UINT message) {
    // A message of 0 returns null at once, so it cannot match a row whose registered number is
    // still 0.
    if (message == 0)
        return nullptr;
    for (const MessageRoute& row : kMessageRoutes) {
        // Registered numbers are read through the pointer at each lookup, so values set after the
        // table was built are seen.
        const UINT number = row.registered ? *row.registered : row.number;
        if (number == message)
            return &row;
    }
    return nullptr;
}

const TimerRoute* FindTimerRoute(UINT id) {
    // Linear search over the timer rows; an unknown id gives null.
    for (const TimerRoute& row : kTimerRoutes) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}
