#pragma once

// Shared vocabulary of the UI kit: window message numbers, notification type
// names and the small callback interfaces that windows implement.

#include "platform/WinTypes.h"

#include <QString>

#include <cstdint>

using UINT_PTR = std::uintptr_t;

class CControlUI;

// Window messages the kit delivers to CWindowWnd::HandleMessage. The numbers
// are the ones peers and the program's own parts exchange.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_CLOSE = 0x0010;
// lParam of a WM_CLOSE that the window manager asked for (the title bar's close, Alt+F4).
inline constexpr LPARAM kCloseByWindowManager = 1;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_DPICHANGED = 0x02E0;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1; // the pointer entered the window
inline constexpr UINT WM_MOUSELEAVE = 0x02A3; // the pointer left the window
inline constexpr UINT WM_USER = 0x0400;
// A menu item was chosen; wParam points to a MenuCmd valid during the call.
inline constexpr UINT WM_MENUCLICK = WM_USER + 121;
static_assert(WM_MENUCLICK == 1145);

inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

inline constexpr LPARAM MakeLParam(int low, int high) {
    return static_cast<LPARAM>((static_cast<DWORD>(high & 0xFFFF) << 16) |
                               static_cast<DWORD>(low & 0xFFFF));
}
inline constexpr int LowWord(std::uintptr_t v) {
    return static_cast<int>(v & 0xFFFF);
}
inline constexpr int HighWord(std::uintptr_t v) {
    return static_cast<int>((v >> 16) & 0xFFFF);
}

// Notification type names.
#define DUI_MSGTYPE_CLICK QStringLiteral("click")
#define DUI_MSGTYPE_DBCLICK QStringLiteral("dbclick")
#define DUI_MSGTYPE_SELECTCHANGED QStringLiteral("selectchanged")
#define DUI_MSGTYPE_VALUECHANGED QStringLiteral("valuechanged")
#define DUI_MSGTYPE_VALUECHANGED_MOVE QStringLiteral("movevaluechanged")
#define DUI_MSGTYPE_ITEMSELECT QStringLiteral("itemselect")
#define DUI_MSGTYPE_ITEMCLICK QStringLiteral("itemclick")
#define DUI_MSGTYPE_ITEMACTIVATE QStringLiteral("itemactivate")
#define DUI_MSGTYPE_TEXTCHANGED QStringLiteral("textchanged")
#define DUI_MSGTYPE_KILLFOCUS QStringLiteral("killfocus")
#define DUI_MSGTYPE_SETFOCUS QStringLiteral("setfocus")
#define DUI_MSGTYPE_RETURN QStringLiteral("return")
#define DUI_MSGTYPE_MENU QStringLiteral("menu")
#define DUI_MSGTYPE_TIMER QStringLiteral("timer")
#define DUI_MSGTYPE_WINDOWINIT QStringLiteral("windowinit")
#define DUI_MSGTYPE_WINDOWSIZE QStringLiteral("windowsize")
#define DUI_MSGTYPE_COLORCHANGED QStringLiteral("colorchanged")
#define DUI_MSGTYPE_MOUSEENTER QStringLiteral("msenter")
#define DUI_MSGTYPE_MOUSELEAVE QStringLiteral("msleave")

// One notification: what happened (sType) to which control (pSender).
struct TNotifyUI {
    QString sType;
    QString sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    int ptMouseX = 0;
    int ptMouseY = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Creates controls of classes the kit does not know, by the layout's class name.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(const QString& className) = 0;
};

// Sees every window message before the window's own handler.
class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Supplies texts the language tables do not hold; an empty answer means none.
class IQueryControlText {
public:
    virtual ~IQueryControlText() = default;
    virtual QString QueryControlText(const QString& key, const QString& type) = 0;
};

// A chosen menu item, carried by WM_MENUCLICK.
struct MenuCmd {
    QString szName;
    QString szUserData;
    QString szText;
    bool bChecked = false;
};

// Window styles the program passes to CWindowWnd::Create.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080u;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
// A window that never takes the activation from its owner: a pop-up, which
// closes as soon as the user clicks anywhere outside it.
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000u;
inline constexpr DWORD UI_WNDSTYLE_FRAME =
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr DWORD UI_WNDSTYLE_DIALOG = WS_POPUP | WS_CLIPCHILDREN;

// Modal results.
inline constexpr UINT IDOK = 1;
inline constexpr UINT IDCANCEL = 2;
