#pragma once

// The device API on the program's service: the device list and its signals on the
// service's object, and one object per device with its properties and settings. The
// interfaces and argument types are those of DeviceBusApi.xml, which is also the
// introspection it answers. Property reads and the device list are answered from the
// last published list, on the bus's own thread; the other calls are checked there and
// then handed to the backend on the thread that owns the service.

#include "platform/DeviceBus.h"
#include "platform/MessageBusService.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <mutex>
#include <vector>

namespace tivrel {

class DeviceBusService : public QObject, public MessageBusExtension {
    Q_OBJECT
public:
    // The backend must outlive the service. root is the service's object path.
    DeviceBusService(DeviceBusBackend& backend, QString root,
                     QDBusConnection connection = QDBusConnection::sessionBus(),
                     QObject* parent = nullptr);

    // The devices as they are now: the signals tell callers what changed since the
    // last list (DeviceAdded, DeviceRemoved, PropertiesChanged).
    void publish(const std::vector<BusDevice>& devices);
    std::vector<BusDevice> devices() const;
    // The game profile rules as they are now (answered from this copy).
    void publishGameRules(std::vector<BusGameRule> rules);

    QString interfaceName() const override { return kDevicesInterface; }
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The methods of an interface of DeviceBusApi.xml with their input signatures.
    static QHash<QString, QString> MethodSignatures(const QString& interface);
    // The properties of the device interface with their types, in the file's order.
    static QList<std::pair<QString, QString>> PropertyTypes();

private:
    bool handleRoot(const QDBusMessage& message);
    bool handleDevice(const QDBusMessage& message, const QString& id);
    void handleProperties(const QDBusMessage& message, const BusDevice& device);
    // Checks the call's arguments against the interface; false (answered) when wrong.
    bool checkSignature(const QDBusMessage& message, const QString& interface);
    void dispatch(const QDBusMessage& message, const QString& id);
    void answer(const QDBusMessage& message, const BusAnswer& result);
    void sendError(const QDBusMessage& message, const QString& name, const QString& text);
    void emitDeviceSignal(const QString& member, const QString& id);
    void emitPropertiesChanged(const BusDevice& before, const BusDevice& after);
    // The id of a device object path, empty when it names no listed device.
    QString idOfPath(const QString& path) const;

    DeviceBusBackend& m_backend;
    QString m_root;
    QDBusConnection m_connection;
    mutable std::mutex m_mutex;
    std::vector<BusDevice> m_devices;
    std::vector<BusGameRule> m_gameRules;
};

} // namespace tivrel
