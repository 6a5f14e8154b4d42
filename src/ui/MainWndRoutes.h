#pragma once

// The main window's routing tables: which handler a control's notification,
// a window message or a window timer reaches. Rows are data; a new panel adds
// rows, not branches. Routing is by control name: an exact name, or a prefix
// (everything up to and including the last underscore) with a decimal index.

#include "pages/DeviceFamily.h"
#include "uikit/UIDefines.h"

#include <QString>

#include <span>

class CMainWnd;

struct NotifyRoute {
    const char* type; // notification type ("click", "selectchanged", ...)
    RouteMatch match;
    const char* name;
    void (*handler)(CMainWnd& window, TNotifyUI& msg, int index);
};

struct MessageRoute {
    UINT number;            // a fixed message number, or 0
    const UINT* registered; // a registered message, or nullptr
    bool gated;             // ignored while the device-message gate is closed
    bool handled;           // the window marks it handled (no default handling)
    void (*handler)(CMainWnd& window, WPARAM wParam, LPARAM lParam);
};

struct TimerRoute {
    UINT id;
    void (*handler)(CMainWnd& window);
};

std::span<const NotifyRoute> MainWndNotifyRoutes();
std::span<const MessageRoute> MainWndMessageRoutes();
std::span<const TimerRoute> MainWndTimerRoutes();

// The first row of the notification's type whose name or prefix matches, in
// table order; index gets the name's index. nullptr when nothing matches.
const NotifyRoute* FindNotifyRoute(const QString& type, const QString& name, int* index);
const MessageRoute* FindMessageRoute(UINT message);
const TimerRoute* FindTimerRoute(UINT id);
