#include "platform/DesktopPointer.h"

#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cmath>

// --- The session ------------------------------------------------------------------------

DesktopSession DesktopSession::FromEnvironment() {
    DesktopSession s;
    s.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    s.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    s.display = qEnvironmentVariable("DISPLAY");
    s.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    s.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return s;
}

// Without XDG_SESSION_TYPE (a session not started through logind) the display
// variables decide.
bool DesktopSession::IsWayland() const {
    if (!sessionType.isEmpty())
        return sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    return !waylandDisplay.isEmpty();
}

bool DesktopSession::IsX11() const {
    if (display.isEmpty())
        return false;
    if (!sessionType.isEmpty())
        return sessionType.compare(QLatin1String("x11"), Qt::CaseInsensitive) == 0;
    return waylandDisplay.isEmpty();
}

DesktopKind DetectDesktop(const DesktopSession& session) {
    const QStringList desktops = session.currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (desktops.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return DesktopKind::Gnome;
    if (desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return DesktopKind::Plasma;
    if (session.IsX11())
        return DesktopKind::X11;
    return DesktopKind::None;
}

// --- No desktop ---------------------------------------------------------------------------

namespace {

class NoDesktopPointer final : public DesktopPointer {
public:
    DesktopKind Kind() const override { return DesktopKind::None; }
    PointerCapabilities Capabilities() const override {
        PointerCapabilities caps;
        caps.unavailableTextKey = QStringLiteral("pointer_unavailable_other");
        return caps;
    }
    PointerValues Read() override { return {}; }
    bool Apply(const PointerValues&) override { return true; }
};

} // namespace

std::unique_ptr<DesktopPointer> MakeNoDesktopPointer() {
    return std::make_unique<NoDesktopPointer>();
}

std::unique_ptr<DesktopPointer> DesktopPointer::ForSession(const DesktopSession& session) {
    std::unique_ptr<DesktopPointer> pointer;
    switch (DetectDesktop(session)) {
    case DesktopKind::Gnome:
        pointer = MakeGnomePointer();
        break;
    case DesktopKind::Plasma: {
        PlasmaPointerOptions options;
        options.configHome = session.configHome;
        options.wayland = !session.IsX11();
        pointer = MakePlasmaPointer(std::move(options));
        break;
    }
    case DesktopKind::X11:
    case DesktopKind::None:
        break;
    }
    if (!pointer && session.IsX11())
        pointer = MakeX11Pointer(session.display);
    if (!pointer)
        pointer = MakeNoDesktopPointer();
    return pointer;
}

// --- Unit mapping ---------------------------------------------------------------------------

namespace PointerUnits {

int ClampSpeed(int speed) {
    return std::clamp(speed, kSpeedMin, kSpeedMax);
}

int ClampWheelLines(int lines) {
    return std::clamp(lines, kWheelLinesMin, kWheelLinesMax);
}

int ClampDoubleClick(int ms) {
    return std::clamp(ms, kDoubleClickMin, kDoubleClickMax);
}

// Below the default there are 9 steps, above it 10, so each side is scaled on its own
// to reach both ends.
double LibinputSpeedFromPanel(int speed) {
    const int s = ClampSpeed(speed);
    if (s <= kSpeedDefault)
        return static_cast<double>(s - kSpeedDefault) / (kSpeedDefault - kSpeedMin);
    return static_cast<double>(s - kSpeedDefault) / (kSpeedMax - kSpeedDefault);
}

int PanelSpeedFromLibinput(double speed) {
    if (std::isnan(speed))
        return kSpeedDefault;
    const double v = std::clamp(speed, -1.0, 1.0);
    const double span = v < 0 ? kSpeedDefault - kSpeedMin : kSpeedMax - kSpeedDefault;
    return ClampSpeed(kSpeedDefault + static_cast<int>(std::lround(v * span)));
}

XAcceleration XAccelerationFromPanel(int speed, bool precision, int threshold) {
    XAcceleration x;
    x.threshold = threshold > 0 ? threshold : 4;
    if (precision) {
        x.numerator = 10 + ClampSpeed(speed);
        x.denominator = 10;
    } else {
        x.numerator = 1;
        x.denominator = 1;
    }
    return x;
}

PointerValues PanelFromXAcceleration(const XAcceleration& acceleration) {
    PointerValues values;
    const double factor =
        acceleration.denominator > 0
            ? static_cast<double>(acceleration.numerator) / acceleration.denominator
            : 1.0;
    values.precision = factor > 1.0;
    if (*values.precision)
        values.speed = ClampSpeed(static_cast<int>(std::lround((factor - 1.0) * 10)));
    return values;
}

} // namespace PointerUnits
