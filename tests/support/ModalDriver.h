// Acts on a modal window from inside its loop: the window is found by its class
// name among the visible top-level windows once it is up, act runs on it, and a
// window that act leaves open is closed after a while and reported, so that a
// broken button never hangs a test.
#pragma once

#include "uikit/CWindowWnd.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

struct ModalDrive {
    bool shown = false;
    bool timedOut = false;
};

inline CWindowWnd* FindShownWindow(const QString& className) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == className && w->isVisible()) {
            if (CWindowWnd* window = CWindowWnd::FromHWND(w))
                return window;
        }
    }
    return nullptr;
}

// A window that was destroyed before (a main window ends the program's loop) leaves
// every later event loop ending at once, modal ones too. Lets pending posts run and
// clears that state, as the program's next start would.
inline void ClearPendingQuit() {
    QCoreApplication::processEvents();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Starts looking now; call before the action that opens the window.
inline std::shared_ptr<ModalDrive> WhenWindowShown(const QString& className,
                                                   std::function<void(CWindowWnd&)> act,
                                                   int closeAfterMs = 3000) {
    auto drive = std::make_shared<ModalDrive>();
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [drive, className, act = std::move(act), attempt, closeAfterMs](int left) {
        CWindowWnd* window = FindShownWindow(className);
        if (!window) {
            if (left > 0)
                QTimer::singleShot(10, [attempt, left] { (*attempt)(left - 1); });
            else
                *attempt = nullptr;
            return;
        }
        drive->shown = true;
        QPointer<QWidget> host = window->GetHWND();
        act(*window);
        QTimer::singleShot(closeAfterMs, [drive, host] {
            if (CWindowWnd* open = host ? CWindowWnd::FromHWND(host) : nullptr) {
                drive->timedOut = true;
                open->Close(0);
            }
        });
        *attempt = nullptr; // break the self-reference
    };
    // The window's own start-up ("windowinit") is queued before the first look.
    QTimer::singleShot(20, [attempt] { (*attempt)(300); });
    return drive;
}

} // namespace testsupport
