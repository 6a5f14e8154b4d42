#pragma once

// The program's icon in the desktop's notification area. Clicks reach the
// receiving window as its callback message: wParam the icon id, lParam
// WM_LBUTTONUP (514) for a left click, WM_RBUTTONUP (517) for a right click.

#include "uikit/UIDefines.h"

#include <QIcon>
#include <QObject>

class CWindowWnd;
class QSystemTrayIcon;

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    CTrayIcon();
    ~CTrayIcon() override;

    void CreateTrayIcon(CWindowWnd* receiver, const QIcon& icon, const QString& tooltip,
                        UINT message, UINT iconId = 0);
    void DeleteTrayIcon();
    bool SetTooltipText(const QString& tooltip);
    QString GetTooltipText() const;
    bool SetIcon(const QIcon& icon);
    bool SetShowIcon();
    bool SetHideIcon();
    bool IsVisible() const;
    bool IsCreated() const { return m_pTray != nullptr; }
    UINT GetMessage() const { return m_uMessage; }
    QSystemTrayIcon* GetSystemTrayIcon() const { return m_pTray; }

    // Whether the desktop shows tray icons at all (GNOME without an extension does
    // not). Tests may decide it.
    static bool IsTrayAvailable();
    static void SetTrayAvailableForTest(int available); // 1, 0, or -1 to ask the desktop

private:
    void Report(LPARAM mouseMessage);
    QSystemTrayIcon* m_pTray = nullptr;
    CWindowWnd* m_pReceiver = nullptr;
    UINT m_uMessage = 0;
    UINT m_uIconId = 0;
    static inline int s_availableForTest = -1;
};
