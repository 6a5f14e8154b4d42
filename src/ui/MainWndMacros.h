#pragma once

// The main window's input capture and macro recording: the input hook, key capture
// for the key assignment panel (message 1054), recording into the selected page's
// macro editor while the device list and the profile panel are locked, the hook's
// messages, and the macro action menu.

#include "platform/WinTypes.h"
#include "uikit/CDeviceHook.h"
#include "uikit/CMenuWnd.h"

#include <QPointer>
#include <QString>

class CMainWnd;

class MainWndMacros {
public:
    explicit MainWndMacros(CMainWnd& window);
    ~MainWndMacros();

    CDeviceHook& Hook() { return m_hook; }

    // Message 1054: wParam 1 installs the key capture, 0 removes the hook.
    void OnCaptureMessage(WPARAM on);
    // "macro_btn_starredio" and the action menu's recording items.
    void StartRecording(const QString& command);
    // "macro_btn_stopredio".
    void StopRecording();
    bool IsRecording() const { return m_recording; }
    // Right click or activation of an action row.
    void OpenActionMenu();
    // A menu item; false when it is not the action menu's.
    bool OnMenuCommand(const QString& item);

    // The hook's messages.
    void OnSingleKey(LPARAM record);
    void OnKeyMessage(UINT recordMode, WPARAM wParam, LPARAM record);
    void OnMouseMessage(UINT recordMode, WPARAM wParam, LPARAM record);

private:
    void LockForRecording(bool locked);
    void TellCaptureSource();

    CMainWnd& m_window;
    CDeviceHook m_hook;
    QPointer<CMenuWnd> m_menu;
    bool m_recording = false;
    bool m_toldWindowOnly = false;
};
