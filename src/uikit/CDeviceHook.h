#pragma once

// Captures the user's keys and mouse buttons for the macro recorder and the key
// assignment panel, and hands each one to a window as a Windows low-level hook
// would: a registered hook message, sent synchronously, whose lParam points at a
// HookKeyRecord or HookMouseRecord that lives only while the message is handled.
//
// Two sources. In-window (always): an application-wide event filter sees the
// program's own key and button events; keys are swallowed while a keyboard side
// is installed (but Caps, Num and Scroll Lock still reach the window), buttons
// never are, so the stop button can still be clicked. System-wide (when the user
// allows it): the kernel's event nodes of keyboards and mice, read without
// grabbing while a capture runs; a kind the nodes deliver is then taken from them
// alone, so nothing is reported twice. UI thread only.

#include "platform/WinTypes.h"
#include "uikit/EvdevInput.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <cstdint>
#include <memory>

class CWindowWnd;
class QKeyEvent;
class QMouseEvent;

using LONG = std::int32_t;

// What a keyboard hook message's lParam points at (valid only while the message is handled).
struct HookKeyRecord {
    DWORD vkCode;   // Windows virtual-key code
    DWORD scanCode; // set-1 scan code
    DWORD flags;    // bit 0: extended (E0) key
    DWORD time;     // millisecond tick (CDeviceHook::TickCount)
    DWORD extraInfo;
};
// What a mouse hook message's lParam points at.
struct HookMouseRecord {
    LONG x, y;       // pointer position, screen (global) coordinates
    DWORD window;    // 0
    DWORD hitTest;   // 0
    DWORD extraInfo; // 0
    DWORD mouseData; // high 16 bits: X button number (1 back, 2 forward)
};
static_assert(sizeof(HookKeyRecord) == 20);
static_assert(sizeof(HookMouseRecord) == 24);

class CDeviceHook : public QObject {
public:
    enum Mode : UINT {
        kSingleKey = 0x1,
        kHitKey = 0x2,
        kRecordAppend = 0x4,
        kRecordBefore = 0x8,
        kRecordAfter = 0x10,
        kRecordReplace = 0x20,
        kMouseSingleKey = 0x100,
        kMouseHitKey = 0x200,
        kMouseMacro = 0x400
    };

    // wParam of the messages, as Windows numbers them. Receivers take kKeyDown and
    // kSysKeyDown as a press; an auto-repeated key comes as another press.
    static constexpr WPARAM kKeyDown = 0x0100;
    static constexpr WPARAM kKeyUp = 0x0101;
    static constexpr WPARAM kSysKeyDown = 0x0104; // Alt held, or the key is Alt
    static constexpr WPARAM kSysKeyUp = 0x0105;
    static constexpr WPARAM kLButtonDown = 0x0201;
    static constexpr WPARAM kLButtonUp = 0x0202;
    static constexpr WPARAM kRButtonDown = 0x0204;
    static constexpr WPARAM kRButtonUp = 0x0205;
    static constexpr WPARAM kMButtonDown = 0x0207;
    static constexpr WPARAM kMButtonUp = 0x0208;
    static constexpr WPARAM kXButtonDown = 0x020B;
    static constexpr WPARAM kXButtonUp = 0x020C;
    static constexpr DWORD kXButtonBack = 1;
    static constexpr DWORD kXButtonForward = 2;
    static constexpr DWORD kFlagExtended = 0x1;

    explicit CDeviceHook(QObject* parent = nullptr);
    ~CDeviceHook() override;
    CDeviceHook(const CDeviceHook&) = delete;
    CDeviceHook& operator=(const CDeviceHook&) = delete;

    // Replaces whatever was installed. 1 on success, 0 when the keyboard side cannot be
    // set (only when target is null and keyboard is wanted; nothing is installed then).
    // The target must outlive the install (Uninstall first).
    int Install(UINT hookMode, CWindowWnd* target, bool keyboard = true, bool mouse = true);
    // Removes everything; 1 when a keyboard side was installed, else 0.
    int Uninstall();
    bool IsInstalled() const;
    UINT HookMode() const;
    // System-wide capture through the kernel's event nodes, when the user allows it
    // (default off). Takes effect at once for a hook that is installed.
    void SetSystemWide(bool allowed);
    bool SystemWide() const;
    // True while event nodes are open and are the only source.
    bool ReadsInputDevices() const;
    // After an Install that wanted the system-wide source: true when no node could be
    // opened (capture then goes on in-window). The caller tells the user once.
    bool SystemWideUnavailable() const;
    // The message a keyboard (or mouse) event is sent with in this mode; 0 = none.
    static UINT KeyMessageFor(UINT hookMode);
    static UINT MouseMessageFor(UINT hookMode);
    // The clock of the records' time: milliseconds of the monotonic clock.
    static DWORD TickCount();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One delivery of an event the filter saw; the next delivery that continues the
    // same physical event (forwarded from the window, or passed up to a parent) is
    // not a new key or click.
    struct Delivery {
        const QEvent* event = nullptr;
        int type = 0;
        int key = 0;
        quint32 scanCode = 0;
        bool autoRepeat = false;
        quint64 timestamp = 0;
        int button = 0;
        QPointF global;
        QPointer<QObject> receiver;
    };

    bool FilterKey(QObject* watched, QKeyEvent* event);
    void FilterMouse(QObject* watched, QMouseEvent* event);
    bool IsRepeatDelivery(QObject* watched, const Delivery& delivery);
    void OnEvdevEvent(const EvdevInput::Event& event);
    void ReportKey(int evdevCode, bool down, bool altHeld, DWORD time);
    void ReportButton(int evdevButton, bool down, QPoint global);
    void OpenSystemWide();
    unsigned EvdevSource() const;

    UINT m_mode = 0;
    CWindowWnd* m_target = nullptr;
    bool m_keyboard = false;
    bool m_mouse = false;
    bool m_systemWide = false;
    bool m_systemWideUnavailable = false;
    bool m_filtering = false;
    unsigned m_evdevKinds = 0; // the kinds the nodes were opened for
    unsigned m_altDown = 0;    // bit 0 left Alt, bit 1 right Alt, as reported
    Delivery m_last;
    std::unique_ptr<EvdevInput> m_evdev;
};
