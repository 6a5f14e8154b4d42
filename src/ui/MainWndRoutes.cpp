#include "ui/MainWndRoutes.h"

#include "dialogs/CMsgWnd.h"
#include "platform/DebugLog.h"
#include "platform/RegisteredMessages.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/CMainWnd.h"
#include "ui/LightingCommands.h"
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
    w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}
void OnMaximize(W& w, TNotifyUI&, int) {
    w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}
void OnRestore(W& w, TNotifyUI&, int) {
    w.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}
void OnDeviceSettings(W& w, TNotifyUI&, int n) {
    w.OpenDesktopDeviceSettings(n);
}
void OnFactoryDefaults(W& w, TNotifyUI&, int) {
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
void NoAction(W&, TNotifyUI&, int) {}
void OnSkinButton(W& w, TNotifyUI& msg, int) {
    w.Skin().OpenFrame(msg.pSender);
}

// Profile commands on the selected page.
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
    w.StartProfileTimer();
}

// Function pages 1 to 9, in the order of the tab buttons.
template <int Page> void OnFunctionTab(W& w, TNotifyUI&, int) {
    DevicePage* page = w.SelectedPage();
    if (!page)
        return;
    page->SelectFunctionTab(Page);
    if (CDeviceProfileUI* panel = ProfileCommands::FindPanel(page))
        panel->SelectFunctionTab(Page);
}

// Lighting panel of the selected page.
template <void (*Command)(DevicePage*)> void OnLighting(W& w, TNotifyUI&, int) {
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
    LightingCommands::OnAudioRead(w.SelectedPage(), TakeColour);
}
// The option of the colour being edited, when it becomes selected.
void OnAudioColourChoice(W& w, TNotifyUI& msg, int) {
    if (msg.pSender && msg.pSender->IsSelected())
        LightingCommands::OnAudioRead(w.SelectedPage(), false);
}

constexpr const char* kClick = "click";
constexpr const char* kReturn = "return";
constexpr const char* kSelect = "selectchanged";
constexpr const char* kItemSelect = "itemselect";
constexpr const char* kWindowSize = "windowsize";
constexpr const char* kValueChanged = "valuechanged";
constexpr const char* kKillFocus = "killfocus";
constexpr const char* kColourChanged = "colorchanged";

constexpr auto N = RouteMatch::Name;
constexpr auto NC = RouteMatch::NameCaseSensitive;
constexpr auto P = RouteMatch::Prefix;

const NotifyRoute kNotifyRoutes[] = {
    // Clicks: exact names first, then prefixes, then the remaining exact names.
    {kClick, N, "closebtn", &OnCloseBtn},
    {kClick, N, "nodevice_ok_btn", &OnHideWindow},
    {kClick, N, "minbtn", &OnMinimize},
    {kClick, N, "maxbtn", &OnMaximize},
    {kClick, N, "restorebtn", &OnRestore},
    // Background: the skin frame under the caption button.
    {kClick, N, "skinbtn", &OnSkinButton},
    {kClick, P, "windowdeviceset_", &OnDeviceSettings},
    {kClick, N, "default_btn", &OnFactoryDefaults},
    {kClick, N, "device_add_btn", &OnProfileCommand<&ProfileCommands::Add>},
    {kClick, N, "device_sub_btn", &OnProfileCommand<&ProfileCommands::Delete>},
    {kClick, N, "device_export_btn", &OnProfileCommand<&ProfileCommands::Export>},
    {kClick, N, "device_import_btn", &OnProfileCommand<&ProfileCommands::Import>},
    {kClick, N, "device_copy_btn", &OnProfileCommand<&ProfileCommands::Copy>},
    {kClick, N, "device_reset_btn", &OnProfileCommand<&ProfileCommands::Reset>},
    {kClick, N, "device_profile_edit_save_btn", &OnProfileCommand<&ProfileCommands::Rename>},
    {kReturn, N, "device_profile_name_edit", &OnProfileCommand<&ProfileCommands::Rename>},
    {kClick, NC, "profile_fun_spread_btn", &OnProfileFold},
    {kClick, NC, "device_select_prev", &OnSelectPrevious},
    {kClick, NC, "device_select_next", &OnSelectNext},
    {kClick, P, "color_option_", &OnLightingAt<&LightingCommands::OnSwatch>},
    {kClick, P, "audiocolor_option_", &OnLightingAt<&LightingCommands::OnAudioSwatch>},
    {kClick, N, "Close_bkColor_btn", &OnLighting<&LightingCommands::OnCloseBackground>},
    // Options and tabs: prefixes first, then exact names.
    {kSelect, N, "synchro_device_select", &NoAction},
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
    // Other notifications.
    {kWindowSize, N, "root", &OnRootSize},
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
    if (lParam == WM_LBUTTONUP)
        w.ToggleFromTray();
    else if (lParam == WM_RBUTTONUP)
        w.SetTimer(CMainWnd::kTrayMenuTimer, CMainWnd::kTrayMenuDelay);
}
void OnMenu(W& w, WPARAM wParam, LPARAM) {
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
    w.Devices().OnShowItemMessage(static_cast<int>(wParam), lParam != 0);
}
void OnUpdateBadge(W& w, WPARAM, LPARAM) {
    if (auto* set = w.GetPaintManager()->FindControlAs<CButtonUI>(QStringLiteral("setbtn")))
        set->SetForeImage(QString());
}
void OnDisplayChange(W& w, WPARAM, LPARAM) {
    w.OnDisplayChanged();
}
void OnMessageNoAction(W&, WPARAM, LPARAM) {}
void OnActivate(W& w, WPARAM wParam, LPARAM) {
    w.OnActivated(wParam != 0);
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
    w.OnDpiChanged(static_cast<int>(wParam & 0xFFFF), reinterpret_cast<const QRect*>(lParam));
}

constexpr UINT WM_DISPLAYCHANGE = 126;

const MessageRoute kMessageRoutes[] = {
    {0, &tivrel::g_uMsgProductIdentity, false, false, &OnIdentity},
    {0, &tivrel::g_uMsgLightControlSwitch, false, false, &OnLightSwitch},
    {0, &tivrel::g_uMsgServiceToolRequest, false, false, &OnServiceTool},
    {CMainWnd::WM_POWERBROADCAST, nullptr, false, false, &OnPower},
    {WM_ACTIVATE, nullptr, false, false, &OnActivate},
    {WM_MOUSEHOVER, nullptr, false, false, &OnPointerEnter},
    {WM_MOUSELEAVE, nullptr, false, false, &OnPointerLeave},
    {0, &tivrel::g_uMsgInstallerReport, false, false, &OnInstallerReport},
    {WM_DPICHANGED, nullptr, false, false, &OnDpiChanged},
    // Only while the device-message gate is open:
    {WM_DISPLAYCHANGE, nullptr, true, false, &OnDisplayChange},
    {tivrel::kMsgTrayCallback, nullptr, true, false, &OnTray},
    {tivrel::kMsgMenuCommand, nullptr, true, true, &OnMenu},
    {1224, nullptr, true, false, &OnDpiNotice},
    {3072, nullptr, true, false, &OnShowProgress},
    {tivrel::kMsgLanguageChange, nullptr, true, false, &OnLanguage},
    {tivrel::kMsgDeviceArrival, nullptr, true, false, &OnArrival},
    {tivrel::kMsgDeviceRemoval, nullptr, true, false, &OnRemoval},
    {tivrel::kMsgClearUpdateBadge, nullptr, true, false, &OnUpdateBadge},
    {3330, nullptr, true, false, &OnMessageNoAction},
    {tivrel::kMsgShowDeviceItem, nullptr, true, false, &OnShowItem},
};

// --- Timers --------------------------------------------------------------------------------------

void OnLayoutTimer(W& w) {
    w.RedoLayout();
    if (QWidget* hWnd = w.GetHWND())
        hWnd->update();
}
void OnTrayMenuTimer(W& w) {
    w.OpenTrayMenu();
}
void OnProfileTimer(W& w) {
    if (DevicePage* page = w.SelectedPage())
        ProfileCommands::ApplySelected(page, w.GetHWND());
}

const TimerRoute kTimerRoutes[] = {
    {CMainWnd::kLayoutTimer, &OnLayoutTimer},
    {CMainWnd::kTrayMenuTimer, &OnTrayMenuTimer},
    {CMainWnd::kProfileTimer, &OnProfileTimer},
};

} // namespace

std::span<const NotifyRoute> MainWndNotifyRoutes() {
    return kNotifyRoutes;
}

std::span<const MessageRoute> MainWndMessageRoutes() {
    return kMessageRoutes;
}

std::span<const TimerRoute> MainWndTimerRoutes() {
    return kTimerRoutes;
}

const NotifyRoute* FindNotifyRoute(const QString& type, const QString& name, int* index) {
    if (name.isEmpty())
        return nullptr;
    QString prefix;
    int number = 0;
    SplitControlName(name, &prefix, &number);
    for (const NotifyRoute& row : kNotifyRoutes) {
        if (type != QLatin1String(row.type) || !RouteMatches(row.match, row.name, name))
            continue;
        if (index)
            *index = row.match == RouteMatch::Prefix ? number : 0;
        return &row;
    }
    return nullptr;
}

const MessageRoute* FindMessageRoute(UINT message) {
    if (message == 0)
        return nullptr;
    for (const MessageRoute& row : kMessageRoutes) {
        const UINT number = row.registered ? *row.registered : row.number;
        if (number == message)
            return &row;
    }
    return nullptr;
}

const TimerRoute* FindTimerRoute(UINT id) {
    for (const TimerRoute& row : kTimerRoutes) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}
