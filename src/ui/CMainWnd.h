#pragma once

// The program's main window: built from "XML_MAIN", with the caption
// buttons, the tray icon and its menu.

#include "app/RegisteredMessages.h"
#include "platform/MessageBusService.h"
#include "uikit/CMenuWnd.h"
#include "uikit/CTrayIcon.h"
#include "uikit/WindowImplBase.h"

#include <QPointer>

class CMainWnd : public WindowImplBase {
public:
    // Tray icon callback message.
    static constexpr UINT kTrayMessage = 1025;
    static constexpr UINT kTrayIconId = 107;
    // Timer that opens the tray menu after a right click.
    static constexpr UINT kTrayMenuTimer = 1032;

    CMainWnd() = default;
    ~CMainWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("MainWnd"); }
    QString GetSkinFile() override { return QStringLiteral("XML_MAIN"); }
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    CTrayIcon& TrayIcon() { return m_tray; }
    tivrel::DeviceMessageGate& MessageGate() { return m_gate; }
    tivrel::MessageBusService& MessageBus() { return m_bus; }

protected:
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    void OnTrayMessage(LPARAM mouseMessage);
    void ToggleVisible();
    void OpenTrayMenu();
    void OnMenuCommand(const MenuCmd& cmd);
    void ShowNoDeviceNotice();
    void StartMessageBus();
    void BringToFront();

    CTrayIcon m_tray;
    QPointer<CMenuWnd> m_trayMenu;
    tivrel::DeviceMessageGate m_gate;
    tivrel::RegisteredMessagePolicy m_busPolicy{m_gate};
    tivrel::MessageBusService m_bus{m_busPolicy};
};
