#include "ui/CMainWnd.h"

#include "platform/DebugLog.h"
#include "uikit/CContainerUI.h"
#include "uikit/CResourceManager.h"

#include <QCursor>
#include <QIcon>

CMainWnd::~CMainWnd() {
    m_tray.DeleteTrayIcon();
}

void CMainWnd::InitWindow() {
    TIVREL_DEBUG(QStringLiteral("InitWindow"));
    CResourceManager::GetInstance()->LoadLanguage(QStringLiteral("lan_cn.xml"));
    const QIcon icon(CResourceManager::GetInstance()->GetImagePath(QStringLiteral("ICON_107")));
    SetIcon(icon);
    m_tray.CreateTrayIcon(this, icon, QStringLiteral("Dorezed A-20D Ivida"), kTrayMessage,
                          kTrayIconId);
    ShowNoDeviceNotice();
    StartMessageBus();
}

void CMainWnd::StartMessageBus() {
    // Other programs reach the window by name; posts arrive in order on the UI thread.
    m_bus.setMessageDelivery([this](UINT message, WPARAM wParam, LPARAM lParam) {
        PostMessage(message, wParam, lParam);
    });
    if (!m_bus.start())
        return;
    // Announce that this program drives the device lighting.
    tivrel::BroadcastRegisteredMessage(m_bus, tivrel::g_uMsgLightControlNotice, 1, 1);
}

void CMainWnd::BringToFront() {
    ShowNoDeviceNotice();
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindow(true, true);
    if (QWidget* hWnd = GetHWND()) {
        hWnd->raise();
        hWnd->activateWindow();
    }
}

void CMainWnd::Notify(TNotifyUI& msg) {
    const QString name = msg.pSender ? msg.pSender->GetName() : QString();
    if (msg.sType == DUI_MSGTYPE_CLICK && name == QLatin1String("closebtn")) {
        // Closing keeps the program running in the tray; "exit" in the tray menu ends it.
        ShowWindow(false);
        return;
    }
    WindowImplBase::Notify(msg);
}

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = false;
    if (uMsg != 0 && uMsg == tivrel::g_uMsgProductIdentity) {
        TIVREL_DEBUG(
            QStringLiteral("identity message %1, %2: to the front").arg(wParam).arg(lParam));
        BringToFront();
        bHandled = true;
    } else if (uMsg == kTrayMessage) {
        OnTrayMessage(lParam);
    } else if (uMsg == WM_TIMER && wParam == kTrayMenuTimer) {
        KillTimer(kTrayMenuTimer);
        OpenTrayMenu();
    } else if (uMsg == WM_MENUCLICK) {
        if (const auto* cmd = reinterpret_cast<const MenuCmd*>(wParam))
            OnMenuCommand(*cmd);
        bHandled = true;
    }
    return 0;
}

LRESULT CMainWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    m_tray.DeleteTrayIcon();
    m_bus.stop();
    PostQuitMessage(0);
    bHandled = true;
    return 0;
}

void CMainWnd::OnTrayMessage(LPARAM mouseMessage) {
    if (mouseMessage == WM_LBUTTONUP)
        ToggleVisible();
    else if (mouseMessage == WM_RBUTTONUP)
        SetTimer(kTrayMenuTimer, 10);
}

void CMainWnd::ToggleVisible() {
    QWidget* hWnd = GetHWND();
    if (!hWnd)
        return;
    ShowNoDeviceNotice();
    const bool visible = hWnd->isVisible() && !hWnd->isMinimized();
    if (visible) {
        ShowWindow(false);
        return;
    }
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindow(true, true);
    CenterWindow();
}

void CMainWnd::OpenTrayMenu() {
    if (m_trayMenu)
        m_trayMenu->Close();
    m_trayMenu = CMenuWnd::CreateMenu(QStringLiteral("menu.xml"), QCursor::pos(), &m_pm,
                                      eMenuAlignment_Left | eMenuAlignment_Top);
}

void CMainWnd::OnMenuCommand(const MenuCmd& cmd) {
    if (cmd.szName == QLatin1String("exit"))
        Close(IDOK);
}

void CMainWnd::ShowNoDeviceNotice() {
    auto* list = m_pm.FindControlAs<CContainerUI>(QStringLiteral("device_select_layout"));
    CControlUI* notice = m_pm.FindControl(QStringLiteral("No_device_Link"));
    if (notice)
        notice->SetVisible(!list || list->GetCount() == 0);
}
