#pragma once

// The running desktop's own pointer settings, read and written in the units of the
// mouse page's pointer controls (those of the Windows mouse control panel):
//
//   speed        1..20, 10 = the desktop's default speed
//   precision    pointer acceleration on ("enhance pointer precision")
//   wheelLines   1..100 lines per wheel notch
//   scrollPage   one page per wheel notch
//   doubleClick  200..900 ms
//
// One backend per desktop, chosen from the session's environment:
//
//   GNOME   GSettings "org.gnome.desktop.peripherals.mouse": speed (-1..1), accel-profile
//           ('flat' = precision off; 'adaptive' and 'default' = on) and double-click
//           (ms). GNOME has no wheel settings. Writes go to dconf without waiting.
//   Plasma  kdeglobals [KDE] DoubleClickInterval and WheelScrollLines; kcminputrc's
//           libinput settings of every pointer KWin reports (Wayland: groups
//           [Libinput][vendor][product][name] and [Libinput][Defaults][Pointer] with
//           PointerAcceleration -1..1 and PointerAccelerationProfile 1 flat / 2 adaptive)
//           or the X11 session's [Mouse] XLbInptPointerAcceleration and
//           XLbInptAccelProfileFlat, which Plasma applies at login. Then KGlobalSettings'
//           notifyChange(settings, mouse) makes KWin and KDE programs reload them. Qt has
//           no page-per-notch scrolling.
//   X11     other X11 desktops: the X server's core pointer acceleration. It has no speed
//           of its own, so speed sets how strongly the pointer accelerates and only
//           counts with precision on. Wheel and double-click settings belong to each
//           toolkit there.
//   none    other Wayland desktops or no display: nothing can be set.
//
// Speed maps linearly on each side of the default: 1, 10, 20 <-> -1, 0, 1.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class DesktopKind { None, Gnome, Plasma, X11 };

// What the desktop lets a program set. unavailableTextKey names the language text
// shown as tool text on the controls of the settings it lacks (empty when it has all).
struct PointerCapabilities {
    bool speed = false;
    bool precision = false;
    bool wheelLines = false;
    bool scrollPage = false;
    bool doubleClick = false;
    QString unavailableTextKey;
};

// Pointer values in the panel's units; an unset field is not read or not to be applied.
struct PointerValues {
    std::optional<int> speed{};
    std::optional<bool> precision{};
    std::optional<int> wheelLines{};
    std::optional<bool> scrollPage{};
    std::optional<int> doubleClick{};
};

// The parts of the environment that tell the desktop apart.
struct DesktopSession {
    QString currentDesktop; // XDG_CURRENT_DESKTOP, entries separated by ':'
    QString sessionType;    // XDG_SESSION_TYPE
    QString display;        // DISPLAY
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString configHome;     // XDG_CONFIG_HOME, or ~/.config

    static DesktopSession FromEnvironment();
    bool IsWayland() const;
    bool IsX11() const;
};

DesktopKind DetectDesktop(const DesktopSession& session);

class DesktopPointer {
public:
    virtual ~DesktopPointer() = default;

    virtual DesktopKind Kind() const = 0;
    virtual PointerCapabilities Capabilities() const = 0;
    // The desktop's current values of the settings it has (its defaults where the
    // user never changed them); the others stay unset.
    virtual PointerValues Read() = 0;
    // Writes the set values the desktop has and ignores the others. False when one
    // of them could not be written.
    virtual bool Apply(const PointerValues& values) = 0;

    // The backend for the session; GNOME without its schema and an X display that
    // cannot be opened count as other desktops.
    static std::unique_ptr<DesktopPointer>
    ForSession(const DesktopSession& session = DesktopSession::FromEnvironment());
};

// --- Backends ----------------------------------------------------------------------------

std::unique_ptr<DesktopPointer> MakeNoDesktopPointer();

// Null when the schema (or one of its speed keys) is not installed. schemaDir: look
// the schema up in that folder only instead of the system's schemas.
std::unique_ptr<DesktopPointer> MakeGnomePointer(const QString& schemaDir = {});

struct PlasmaPointerDevice {
    unsigned vendor = 0;
    unsigned product = 0;
    QString name;
};

struct PlasmaPointerOptions {
    QString configHome; // folder of kcminputrc and kdeglobals
    bool wayland = true;
    // The pointers (not touchpads) to write settings for, in KWin's order; by default
    // asked from KWin on the session bus (none when KWin does not answer quickly).
    std::function<std::vector<PlasmaPointerDevice>()> listPointers;
    // Makes KWin and KDE programs reload the files; by default sends
    // org.kde.KGlobalSettings.notifyChange(3, 0) on /KGlobalSettings on the session bus.
    std::function<void()> notifyChange;
};

std::unique_ptr<DesktopPointer> MakePlasmaPointer(PlasmaPointerOptions options);

// Null when the display cannot be opened.
std::unique_ptr<DesktopPointer> MakeX11Pointer(const QString& display);

// --- Unit mapping ------------------------------------------------------------------------

namespace PointerUnits {

constexpr int kSpeedMin = 1;
constexpr int kSpeedDefault = 10;
constexpr int kSpeedMax = 20;
constexpr int kWheelLinesMin = 1;
constexpr int kWheelLinesMax = 100;
constexpr int kDoubleClickMin = 200;
constexpr int kDoubleClickMax = 900;

int ClampSpeed(int speed);
int ClampWheelLines(int lines);
int ClampDoubleClick(int ms);

// libinput's speed (-1..1, 0 = default), used by GNOME and Plasma.
double LibinputSpeedFromPanel(int speed);
int PanelSpeedFromLibinput(double speed);

// The X server's core pointer control: movements faster than threshold are
// multiplied by numerator / denominator. Precision off is 1/1; on, speed s gives
// (10 + s) / 10, so the default speed is the server's own default of 2.
struct XAcceleration {
    int numerator = 2;
    int denominator = 1;
    int threshold = 4;
};
// threshold keeps the server's current one when it is above 0.
XAcceleration XAccelerationFromPanel(int speed, bool precision, int threshold);
// Speed stays unset when the server does not accelerate.
PointerValues PanelFromXAcceleration(const XAcceleration& acceleration);

} // namespace PointerUnits
