#include "platform/DesktopPointer.h"

#include <QByteArray>

// Xlib last: it defines macros (None, Bool, Status) that clash with Qt's names.
#include <X11/Xlib.h>

namespace {

class X11Pointer final : public DesktopPointer {
public:
    explicit X11Pointer(Display* display) : m_display(display) {}
    ~X11Pointer() override { XCloseDisplay(m_display); }
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    DesktopKind Kind() const override { return DesktopKind::X11; }

    PointerCapabilities Capabilities() const override {
        PointerCapabilities caps;
        caps.speed = true;
        caps.precision = true;
        caps.unavailableTextKey = QStringLiteral("pointer_unavailable_x11");
        return caps;
    }

    PointerValues Read() override { return PointerUnits::PanelFromXAcceleration(Current()); }

    bool Apply(const PointerValues& values) override {
        if (!values.speed && !values.precision)
            return true;
        // Speed and precision make one setting here: the one not given is kept.
        const PointerUnits::XAcceleration current = Current();
        const PointerValues now = PointerUnits::PanelFromXAcceleration(current);
        const int speed = values.speed.value_or(now.speed.value_or(PointerUnits::kSpeedDefault));
        const bool precision = values.precision.value_or(now.precision.value_or(true));
        const PointerUnits::XAcceleration next =
            PointerUnits::XAccelerationFromPanel(speed, precision, current.threshold);
        XChangePointerControl(m_display, True, True, next.numerator, next.denominator,
                              next.threshold);
        XFlush(m_display);
        return true;
    }

private:
    PointerUnits::XAcceleration Current() const {
        PointerUnits::XAcceleration x;
        XGetPointerControl(m_display, &x.numerator, &x.denominator, &x.threshold);
        return x;
    }

    Display* m_display;
};

} // namespace

std::unique_ptr<DesktopPointer> MakeX11Pointer(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    Display* d = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!d)
        return nullptr;
    return std::make_unique<X11Pointer>(d);
}
