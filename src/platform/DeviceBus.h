#pragma once

// The device API of the program's session-bus service: names, the records it
// publishes and the program's side of its calls. Scripts, key bindings and status
// bars list the devices, read their state and change their settings through it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace tivrel {

inline const QString kDevicesInterface = QStringLiteral("org.tivrel.Tivrel.Devices");
inline const QString kDeviceInterface = QStringLiteral("org.tivrel.Tivrel.Device");

inline const QString kDeviceErrorNoSuchDevice =
    QStringLiteral("org.tivrel.Tivrel.Error.NoSuchDevice");
inline const QString kDeviceErrorNoSuchSetting =
    QStringLiteral("org.tivrel.Tivrel.Error.NoSuchSetting");
inline const QString kDeviceErrorInvalidValue =
    QStringLiteral("org.tivrel.Tivrel.Error.InvalidValue");
inline const QString kDeviceErrorDeviceBusy = QStringLiteral("org.tivrel.Tivrel.Error.DeviceBusy");
inline const QString kDeviceErrorWriteFailed =
    QStringLiteral("org.tivrel.Tivrel.Error.WriteFailed");

// Longest device id, key, profile name or text value taken from a caller; anything
// longer is refused before it goes further.
inline constexpr qsizetype kMaxBusText = 256;

// One device as the API shows it. The id is the family and the path ("mouse-cable"):
// the same device on the same path always gets the same id.
struct BusDevice {
    QString id;
    QString family;
    QString name;
    bool connected = false;
    QString path; // "cable" or "receiver"
    int battery = -1;
    bool charging = false;
    quint16 firmware = 0;
    QStringList profiles;
    QString activeProfile;

    bool operator==(const BusDevice&) const = default;
};

// One rule of the profiles that follow the game, and whether it is the one in effect.
struct BusGameRule {
    QString family;
    QString program;
    QString match; // "executable" or "windowClass"
    QString profile;
    bool focusOnly = false;
    bool active = false;
};

struct BusSetting {
    QString key;
    QString type; // the D-Bus signature of its value
    QVariant value;
};

// A call's outcome: an error name with its text, or the values it returns.
struct BusAnswer {
    QString error;
    QString text;
    QVariant value;
    QList<BusSetting> settings;

    bool ok() const { return error.isEmpty(); }
    static BusAnswer Error(const QString& name, const QString& text) {
        return {name, text, {}, {}};
    }
};

// The program's side of the calls, on the thread that owns the service. The id is
// one the program published; done may be called later (after the device took a write).
class DeviceBusBackend {
public:
    using Done = std::function<void(const BusAnswer&)>;
    virtual ~DeviceBusBackend() = default;
    virtual void selectProfile(const QString& id, const QString& name, Done done) = 0;
    virtual void getSetting(const QString& id, const QString& key, Done done) = 0;
    virtual void setSetting(const QString& id, const QString& key, const QVariant& value,
                            Done done) = 0;
    virtual void listSettings(const QString& id, Done done) = 0;
};

// "mouse-cable" -> ".../device/mouse_cable" below the service's object.
QString DeviceObjectPath(const QString& root, const QString& id);
// Lower-case letters, digits and '-', at most 64 characters.
bool IsDeviceId(const QString& id);

} // namespace tivrel
