#include "uikit/CDeviceHook.h"

#include "platform/RegisteredMessages.h"
#include "uikit/CWindowWnd.h"
#include "uikit/EvdevInput.h"
#include "uikit/EvdevKeyTable.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <linux/input.h>

#include <chrono>

namespace {

// X11 and Wayland hand Qt xkb keycodes, which are the kernel's codes plus 8.
constexpr quint32 kXkbOffset = 8;
// An event older than this when read is from a stopped clock, not a real delay.
constexpr qint64 kLongestAgeMs = 10000;

int EvdevCodeOf(const QKeyEvent* event) {
    if (event->nativeScanCode() >= kXkbOffset)
        return static_cast<int>(event->nativeScanCode() - kXkbOffset);
    // Made-up events (tests, scripts, input methods) may carry no scan code.
    return EvdevCodeForQtKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
}

int EvdevButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return BTN_LEFT;
    case Qt::RightButton:
        return BTN_RIGHT;
    case Qt::MiddleButton:
        return BTN_MIDDLE;
    case Qt::BackButton:
        return BTN_SIDE;
    case Qt::ForwardButton:
        return BTN_EXTRA;
    default:
        return 0;
    }
}

unsigned AltBit(int evdevCode) {
    return evdevCode == kEvdevLeftAlt ? 1u : evdevCode == kEvdevRightAlt ? 2u : 0u;
}

// The tick of an event the kernel stamped with the wall clock.
DWORD TickOf(const EvdevInput::Event& event) {
    const qint64 at = event.sec * 1000 + event.usec / 1000;
    const qint64 age = QDateTime::currentMSecsSinceEpoch() - at;
    const DWORD now = CDeviceHook::TickCount();
    return age > 0 && age < kLongestAgeMs ? now - static_cast<DWORD>(age) : now;
}

} // namespace

CDeviceHook::CDeviceHook(QObject* parent) : QObject(parent) {}

CDeviceHook::~CDeviceHook() {
    Uninstall();
}

UINT CDeviceHook::KeyMessageFor(UINT hookMode) {
    switch (hookMode) {
    case kSingleKey:
        return tivrel::WM_HOOK_KEY_SINGLEKEY_MSG;
    case kHitKey:
        return tivrel::WM_HOOK_KEY_HITKEY_MSG;
    case kRecordAppend:
        return tivrel::WM_HOOK_KEY_KBMACRO_MSG;
    case kRecordBefore:
        return tivrel::WM_HOOK_KEY_KBMACROPREVIOUS_MSG;
    case kRecordAfter:
        return tivrel::WM_HOOK_KEY_KBMACROLATER_MSG;
    case kRecordReplace:
        return tivrel::WM_HOOK_KEY_KBMACROSINGLE_MSG;
    case kMouseSingleKey:
        return tivrel::WM_HOOK_MOU_SINGLEKEY_MSG;
    case kMouseHitKey:
        return tivrel::WM_HOOK_MOU_HITKEY_MSG;
    case kMouseMacro:
        return tivrel::WM_HOOK_MOU_KBMACRO_MSG;
    default:
        return 0;
    }
}

UINT CDeviceHook::MouseMessageFor(UINT hookMode) {
    switch (hookMode) {
    case kRecordAppend:
        return tivrel::WM_HOOK_KEY_MSMACRO_MSG;
    case kRecordBefore:
        return tivrel::WM_HOOK_KEY_MSMACROPREVIOUS_MSG;
    case kRecordAfter:
        return tivrel::WM_HOOK_KEY_MSMACROLATER_MSG;
    case kRecordReplace:
        return tivrel::WM_HOOK_KEY_MSMACROSINGLE_MSG;
    default:
        return 0;
    }
}

DWORD CDeviceHook::TickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

int CDeviceHook::Install(UINT hookMode, CWindowWnd* target, bool keyboard, bool mouse) {
    if (!target) {
        Uninstall();
        return keyboard ? 0 : 1;
    }
    m_mode = hookMode;
    m_target = target;
    m_keyboard = keyboard;
    m_mouse = mouse;
    m_altDown = 0;
    m_last = {};
    m_systemWideUnavailable = false;
    if (!m_filtering && qApp) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    if (m_systemWide) {
        OpenSystemWide();
    } else if (m_evdev) {
        m_evdev->Close();
        m_evdevKinds = 0;
    }
    return 1;
}

int CDeviceHook::Uninstall() {
    const int hadKeyboard = m_target && m_keyboard ? 1 : 0;
    m_mode = 0;
    m_target = nullptr;
    m_keyboard = false;
    m_mouse = false;
    m_last = {};
    if (m_filtering && qApp)
        qApp->removeEventFilter(this);
    m_filtering = false;
    if (m_evdev) {
        m_evdev->Close();
        m_evdevKinds = 0;
    }
    return hadKeyboard;
}

bool CDeviceHook::IsInstalled() const {
    return m_target != nullptr;
}

UINT CDeviceHook::HookMode() const {
    return m_mode;
}

void CDeviceHook::SetSystemWide(bool allowed) {
    m_systemWide = allowed;
    if (!IsInstalled())
        return;
    if (allowed) {
        m_systemWideUnavailable = false;
        OpenSystemWide();
    } else if (m_evdev) {
        m_evdev->Close();
        m_evdevKinds = 0;
    }
}

bool CDeviceHook::SystemWide() const {
    return m_systemWide;
}

bool CDeviceHook::ReadsInputDevices() const {
    return m_evdev && m_evdev->OpenCount() > 0;
}

bool CDeviceHook::SystemWideUnavailable() const {
    return m_systemWideUnavailable;
}

unsigned CDeviceHook::EvdevSource() const {
    return m_evdev ? m_evdev->OpenKinds() : 0;
}

void CDeviceHook::OpenSystemWide() {
    unsigned kinds = 0;
    if (m_keyboard)
        kinds |= EvdevInput::kKeyboard;
    if (m_mouse && MouseMessageFor(m_mode) != 0)
        kinds |= EvdevInput::kMouse;
    if (!m_evdev) {
        m_evdev = std::make_unique<EvdevInput>(
            [this](const EvdevInput::Event& event) { OnEvdevEvent(event); });
    }
    // A new mode of the same capture keeps the nodes, and what is on its way in them.
    if (kinds == m_evdevKinds && m_evdev->OpenCount() > 0)
        return;
    m_evdevKinds = kinds;
    if (kinds == 0) {
        m_evdev->Close();
        return;
    }
    if (m_evdev->Open(kinds) == 0)
        m_systemWideUnavailable = true;
}

bool CDeviceHook::eventFilter(QObject* watched, QEvent* event) {
    if (!m_target)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return m_keyboard && FilterKey(watched, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        FilterMouse(watched, static_cast<QMouseEvent*>(event));
        return false;
    default:
        return false;
    }
}

bool CDeviceHook::FilterKey(QObject* watched, QKeyEvent* event) {
    const int code = EvdevCodeOf(event);
    const bool lock = IsEvdevLockKey(code);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed for the capture, so that no shortcut of a window takes the key.
        if (lock)
            return false;
        event->accept();
        return true;
    }
    Delivery delivery;
    delivery.event = event;
    delivery.type = event->type();
    delivery.key = event->key();
    delivery.scanCode = event->nativeScanCode();
    delivery.autoRepeat = event->isAutoRepeat();
    delivery.timestamp = event->timestamp();
    const bool press = event->type() == QEvent::KeyPress;
    // Qt tells a held key as release and press pairs; the hook, as Windows, as presses.
    const bool repeatRelease = !press && event->isAutoRepeat();
    if (!IsRepeatDelivery(watched, delivery) && !repeatRelease && code > 0 &&
        !(EvdevSource() & EvdevInput::kKeyboard))
        ReportKey(code, press, event->modifiers().testFlag(Qt::AltModifier), TickCount());
    return !lock;
}

void CDeviceHook::FilterMouse(QObject* watched, QMouseEvent* event) {
    Delivery delivery;
    delivery.type = event->type();
    delivery.button = static_cast<int>(event->button());
    delivery.global = event->globalPosition();
    delivery.timestamp = event->timestamp();
    if (IsRepeatDelivery(watched, delivery) || !m_mouse || (EvdevSource() & EvdevInput::kMouse))
        return;
    if (const int button = EvdevButtonOf(event->button()); button != 0)
        ReportButton(button, event->type() == QEvent::MouseButtonPress,
                     event->globalPosition().toPoint());
}

bool CDeviceHook::IsRepeatDelivery(QObject* watched, const Delivery& delivery) {
    // A key event travels as one object from the window to the focus widget and up its
    // parents while they ignore it; a mouse event is copied for each of them, with the
    // same button, place and time.
    const bool keyEvent =
        delivery.type != QEvent::MouseButtonPress && delivery.type != QEvent::MouseButtonRelease;
    const bool same =
        m_last.receiver && m_last.type == delivery.type && m_last.key == delivery.key &&
        m_last.scanCode == delivery.scanCode && m_last.autoRepeat == delivery.autoRepeat &&
        m_last.timestamp == delivery.timestamp && m_last.button == delivery.button &&
        m_last.global == delivery.global && (!keyEvent || m_last.event == delivery.event);
    bool continues = false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (same && widget) {
        QObject* last = m_last.receiver;
        if (last->isWindowType())
            continues = true; // the window hands its event to one of its widgets
        else if (auto* lastWidget = qobject_cast<QWidget*>(last))
            continues = widget != lastWidget && widget->isAncestorOf(lastWidget);
    }
    m_last = delivery;
    m_last.receiver = watched;
    return continues;
}

void CDeviceHook::OnEvdevEvent(const EvdevInput::Event& event) {
    if (event.type != EV_KEY || !m_target)
        return;
    const int code = static_cast<int>(event.code);
    const unsigned source = EvdevSource();
    if (code < BTN_MISC) {
        // Value 2 is the keyboard's auto-repeat: another press.
        if (m_keyboard && (source & EvdevInput::kKeyboard))
            ReportKey(code, event.value != 0, false, TickOf(event));
        return;
    }
    if (code >= BTN_LEFT && code <= BTN_EXTRA && event.value != 2 && m_mouse &&
        (source & EvdevInput::kMouse))
        ReportButton(code, event.value != 0, QCursor::pos());
}

void CDeviceHook::ReportKey(int evdevCode, bool down, bool altHeld, DWORD time) {
    const EvdevKeyRow* row = FindEvdevKey(evdevCode);
    if (!row)
        return;
    const unsigned altBit = AltBit(evdevCode);
    const bool sys = altBit != 0 || altHeld || (m_altDown & ~altBit) != 0;
    if (altBit != 0)
        m_altDown = down ? (m_altDown | altBit) : (m_altDown & ~altBit);
    const UINT message = KeyMessageFor(m_mode);
    if (message == 0)
        return;
    HookKeyRecord record{};
    record.vkCode = row->vkCode;
    record.scanCode = row->scanCode;
    record.flags = row->extended ? kFlagExtended : 0;
    record.time = time;
    const WPARAM wParam = down ? (sys ? kSysKeyDown : kKeyDown) : (sys ? kSysKeyUp : kKeyUp);
    m_target->SendMessage(message, wParam, reinterpret_cast<LPARAM>(&record));
}

void CDeviceHook::ReportButton(int evdevButton, bool down, QPoint global) {
    const UINT message = MouseMessageFor(m_mode);
    if (message == 0)
        return;
    HookMouseRecord record{};
    record.x = global.x();
    record.y = global.y();
    WPARAM wParam = 0;
    switch (evdevButton) {
    case BTN_LEFT:
        wParam = down ? kLButtonDown : kLButtonUp;
        break;
    case BTN_RIGHT:
        wParam = down ? kRButtonDown : kRButtonUp;
        break;
    case BTN_MIDDLE:
        wParam = down ? kMButtonDown : kMButtonUp;
        break;
    case BTN_SIDE:
    case BTN_EXTRA:
        wParam = down ? kXButtonDown : kXButtonUp;
        record.mouseData = (evdevButton == BTN_SIDE ? kXButtonBack : kXButtonForward) << 16;
        break;
    default:
        return;
    }
    m_target->SendMessage(message, wParam, reinterpret_cast<LPARAM>(&record));
}
