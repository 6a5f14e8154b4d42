/*
 * Owns the main window's input hook and the macro recording state. Key capture for the key
 * assignment panel and macro recording install the same CDeviceHook with different modes.
 * m_recording keeps a capture-off message from removing the hook while a recording runs, and keeps
 * single-key messages from reaching the key panel then. While recording, the device list, its
 * arrows and the profile panel are disabled; StopRecording removes the hook and unlocks them
 * before the macro editor saves.
 */
#include "ui/MainWndMacros.h"

#include "pages/CMacroControlUI.h"
#include "pages/DevicePage.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/CMainWnd.h"
#include "ui/KeyCommands.h"
#include "ui/MacroCommands.h"
#include "ui/ProfileCommands.h"

#include <QCursor>

MainWndMacros::MainWndMacros(CMainWnd& window) : m_window(window) {}

// The hook was installed with the window as target, so it is removed here, together with any open
// action menu.
MainWndMacros::~MainWndMacros() {
    m_hook.Uninstall();
    if (m_menu)
        m_menu->Close();
}

void MainWndMacros::OnCaptureMessage(WPARAM on) {
    // 1 installs the single-key capture in the scope the editor's system-wide option gives; 0
    // removes the hook only when no recording uses it; any other value does nothing.
    if (on == 1) {
        m_hook.SetSystemWide(CMacroControlUI::SystemWideCapture());
        m_hook.Install(CDeviceHook::kSingleKey, &m_window, true, true);
    } else if (on == 0 && !m_recording)
        m_hook.Uninstall();
}

void MainWndMacros::StartRecording(const QString& command) {
    DevicePage* page = m_window.SelectedPage();
    const UINT mode = MacroCommands::StartRecording(page, command);
    // A mode of 0 leaves the hook, the locks and m_recording untouched.
    if (mode == 0)
        return;
    m_recording = true;
    // The scope is set before Install, so the recording hook starts with the current system-wide
    // choice.
    m_hook.SetSystemWide(CMacroControlUI::SystemWideCapture());
    m_hook.Install(mode, &m_window, true, true);
    LockForRecording(true);
    TellCaptureSource();
}

void MainWndMacros::StopRecording() {
    // Hook off, then the window unlocked, then the editor stops and saves.
    m_hook.Uninstall();
    m_recording = false;
    LockForRecording(false);
    MacroCommands::StopRecording(m_window.SelectedPage(), m_window.GetHWND());
}

void MainWndMacros::LockForRecording(bool locked) {
    if (CControlUI* list =
            m_window.GetPaintManager()->FindControl(QStringLiteral("device_select_layout")))
        list->SetEnabled(!locked);
    for (const char* name : {"device_select_prev", "device_select_next"}) {
        if (CControlUI* button = m_window.GetPaintManager()->FindControl(QString::fromLatin1(name)))
            button->SetEnabled(!locked);
    }
    if (CDeviceProfileUI* profiles = ProfileCommands::FindPanel(m_window.SelectedPage()))
        profiles->SetEnabled(!locked);
}

// Without the event nodes the recording sees only this window's keys: say so once.
void MainWndMacros::TellCaptureSource() {
    CMacroControlUI* panel = MacroCommands::PanelOf(m_window.SelectedPage());
    CControlUI* notice =
        panel ? panel->FindSubControl(QStringLiteral("macro_capture_notice")) : nullptr;
    if (!notice)
        return;
    // The window-only notice is shown at most once per MainWndMacros; later window-only recordings
    // leave it as it is, and a recording with system-wide capture hides it.
    const bool windowOnly = m_hook.SystemWideUnavailable();
    if (windowOnly && !m_toldWindowOnly) {
        m_toldWindowOnly = true;
        notice->SetResourceText(true);
        notice->SetText(QStringLiteral("macro_capture_window_only"));
        notice->SetVisible(true);
    } else if (!windowOnly) {
        notice->SetVisible(false);
    }
}

void MainWndMacros::OpenActionMenu() {
    // A previous menu is closed first, so only one action menu is open; QPointer becomes null once
    // the menu window is destroyed.
    if (m_menu)
        m_menu->Close();
    m_menu = CMenuWnd::CreateMenu(QString::fromLatin1(MacroCommands::kActionMenu), QCursor::pos(),
                                  m_window.GetPaintManager());
}

bool MainWndMacros::OnMenuCommand(const QString& item) {
    if (!MacroCommands::IsMenuCommand(item))
        return false;
    // Recording items start a recording; the other items insert an action into the selected macro.
    if (CMacroControlUI::IsRecordCommand(item))
        StartRecording(item);
    else
        MacroCommands::InsertAction(m_window.SelectedPage(), item, m_window.GetHWND());
    return true;
}

void MainWndMacros::OnSingleKey(LPARAM record) {
    const auto* key = reinterpret_cast<const HookKeyRecord*>(record);
    // During a recording single-key messages are ignored, so recorded keys don't also change the
    // key assignment.
    if (!key || m_recording)
        return;
    KeyCommands::CapturedKey(m_window.SelectedPage(), static_cast<WORD>(key->scanCode),
                             (key->flags & CDeviceHook::kFlagExtended) != 0, m_window.GetHWND());
}

void MainWndMacros::OnKeyMessage(UINT recordMode, WPARAM wParam, LPARAM record) {
    const auto* key = reinterpret_cast<const HookKeyRecord*>(record);
    CMacroControlUI* panel = MacroCommands::PanelOf(m_window.SelectedPage());
    if (!key || !panel)
        return;
    // Both key-down and system-key-down count as presses; any other wParam is passed as a release.
    const bool press = wParam == CDeviceHook::kKeyDown || wParam == CDeviceHook::kSysKeyDown;
    panel->OnKeyEvent(recordMode, press, static_cast<WORD>(key->scanCode),
                      (key->flags & CDeviceHook::kFlagExtended) != 0);
}

void MainWndMacros::OnMouseMessage(UINT recordMode, WPARAM wParam, LPARAM record) {
    const auto* mouse = reinterpret_cast<const HookMouseRecord*>(record);
    CMacroControlUI* panel = MacroCommands::PanelOf(m_window.SelectedPage());
    if (!mouse || !panel)
        return;
    // wParam, the mouse message, is narrowed to WORD, and only the high 16 bits of mouseData are
    // passed on with the pointer position.
    panel->OnMouseEvent(recordMode, static_cast<WORD>(wParam),
                        static_cast<WORD>(mouse->mouseData >> 16), QPoint(mouse->x, mouse->y));
}
