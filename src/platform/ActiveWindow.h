#pragma once

// Which window has the focus, told when it changes rather than asked on a clock.
//
//   X11      the root window's _NET_ACTIVE_WINDOW property: the server sends a
//            PropertyNotify on our own connection when the window manager changes it;
//            the window's WM_CLASS and _NET_WM_PID are read then.
//   KWin     (Plasma on Wayland) a small KWin script, loaded through
//            org.kde.kwin.Scripting, calls us on the session bus at every activation;
//            only calls from KWin's own bus name are taken.
//   none     other Wayland desktops (GNOME keeps the focus to its shell extensions).
//
// Runs on the thread that made it, through that thread's event loop.

#include "platform/DesktopPointer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tivrel {

struct ActiveWindowInfo {
    QString instance;  // WM_CLASS instance (KWin: resourceName)
    QString className; // WM_CLASS class (KWin: resourceClass)
    qint64 pid = 0;    // 0 when the window does not say
    bool operator==(const ActiveWindowInfo&) const = default;
};

enum class FocusSource { None, X11, KWin };

class ActiveWindowWatch {
public:
    virtual ~ActiveWindowWatch() = default;
    virtual FocusSource Source() const = 0;
    // The focused window as last told; nullopt when none (the desktop itself).
    virtual std::optional<ActiveWindowInfo> Current() const = 0;
    // Called after Current() changed.
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

protected:
    void Changed() {
        if (m_listener)
            m_listener();
    }

private:
    std::function<void()> m_listener;
};

// Which source the session has (without connecting to anything).
FocusSource FocusSourceFor(const DesktopSession& session);

// The watch for the session; nullptr when it has none or its source cannot be reached
// (no X display, KWin not answering).
std::unique_ptr<ActiveWindowWatch>
WatchActiveWindow(const DesktopSession& session = DesktopSession::FromEnvironment());

// The X11 backend on display (":0"); nullptr when it cannot be opened.
std::unique_ptr<ActiveWindowWatch> WatchX11ActiveWindow(const QString& display);
// The KWin backend; nullptr when KWin does not load the script.
std::unique_ptr<ActiveWindowWatch> WatchKWinActiveWindow();

// The KWin script that reports activations to service at path (for tests).
QString KWinActiveWindowScript(const QString& service, const QString& path);

// The file name of a process's executable ("/proc/PID/exe"), or its short name
// ("/proc/PID/comm") when the link cannot be read; empty when the process is gone.
QString ExecutableOfProcess(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

} // namespace tivrel
