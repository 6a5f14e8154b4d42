#pragma once

// What the input hook tests share: a window that keeps the hook messages it is
// sent (with a copy of the record, which lives only during the call) and
// widgets that note the keys and buttons that still reach them.

#include "platform/RegisteredMessages.h"
#include "uikit/CDeviceHook.h"
#include "uikit/CWindowWnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <vector>

namespace hook_test {

struct Got {
    UINT message = 0;
    WPARAM wParam = 0;
    bool mouse = false;
    HookKeyRecord key{};
    HookMouseRecord pointer{};
};

inline bool IsMouseMessage(UINT message) {
    for (const UINT mode : {0x4u, 0x8u, 0x10u, 0x20u}) {
        if (CDeviceHook::MouseMessageFor(mode) == message)
            return true;
    }
    return false;
}

inline bool IsKeyMessage(UINT message) {
    for (const UINT mode : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u, 0x20u, 0x100u, 0x200u, 0x400u}) {
        if (CDeviceHook::KeyMessageFor(mode) == message)
            return true;
    }
    return false;
}

class HookTarget : public CWindowWnd {
public:
    QString GetWindowClassName() const override { return QStringLiteral("HookTarget"); }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        const bool mouse = IsMouseMessage(message);
        if (!mouse && !IsKeyMessage(message))
            return CWindowWnd::HandleMessage(message, wParam, lParam);
        Got got;
        got.message = message;
        got.wParam = wParam;
        got.mouse = mouse;
        if (mouse)
            got.pointer = *reinterpret_cast<const HookMouseRecord*>(lParam);
        else
            got.key = *reinterpret_cast<const HookKeyRecord*>(lParam);
        received.push_back(got);
        if (onMessage)
            onMessage(got);
        return 0;
    }

    std::vector<Got> received;
    std::function<void(const Got&)> onMessage;
};

// Notes the key and button events that reach it; ignores them, so that Qt passes
// them on to the parent as it does for a widget that has no use for them.
class NotingWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<int> keys;          // evdev code (native scan code - 8), or the Qt key
    std::vector<int> buttonPresses; // Qt::MouseButton

protected:
    void keyPressEvent(QKeyEvent* e) override {
        keys.push_back(e->nativeScanCode() >= 8 ? static_cast<int>(e->nativeScanCode()) - 8
                                                : e->key());
        e->ignore();
    }
    void mousePressEvent(QMouseEvent* e) override {
        buttonPresses.push_back(static_cast<int>(e->button()));
        e->ignore();
    }
};

inline void SendKey(QWidget* to, int evdevCode, bool down, bool autoRepeat = false,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_unknown, modifiers,
                    static_cast<quint32>(evdevCode + 8), 0, 0, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}

inline void SendButton(QWidget* to, Qt::MouseButton button, bool down, QPoint local,
                       quint64 timestamp) {
    const QPointF global(to->mapToGlobal(local));
    QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(local),
                      global, global, button, down ? button : Qt::NoButton, Qt::NoModifier);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(to, &event);
}

// Runs the event loop until done() or about three seconds have passed.
inline bool Pump(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace hook_test
