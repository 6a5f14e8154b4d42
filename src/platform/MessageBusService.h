#pragma once

// The program's own service on the session bus: other programs post registered messages
// and copy-data blocks to it by name, and it announces broadcasts as a signal. The policy
// decides what is taken; accepted calls are handed to the delivery callbacks on the
// thread that owns this object (the UI thread), in arrival order.

#include "platform/MessageBus.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <functional>

namespace tivrel {

// Another interface on the service's object, with objects of its own below it (the
// device API). Its calls may arrive on the bus's own thread.
class MessageBusExtension {
public:
    virtual ~MessageBusExtension() = default;
    virtual QString interfaceName() const = 0;
    // Its part of the introspection of the service's object or of a path below it.
    virtual QString introspect(const QString& path) const = 0;
    // A call to its interface on the service's object, or any call below it; false
    // when it is not one of its own.
    virtual bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) = 0;
};

class MessageBusService : public QDBusVirtualObject {
    Q_OBJECT
public:
    using MessageDelivery = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;
    using CopyDataDelivery = std::function<void(quint64 kind, const QByteArray& data)>;

    // The policy must outlive the service.
    explicit MessageBusService(const MessageBusPolicy& policy, QString serviceName = kTivrelService,
                               QDBusConnection connection = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);
    ~MessageBusService() override;

    // Set before start(). The extension must outlive the service.
    void setExtension(MessageBusExtension* extension) { m_extension = extension; }
    void setMessageDelivery(MessageDelivery delivery) { m_deliverMessage = std::move(delivery); }
    void setCopyDataDelivery(CopyDataDelivery delivery) { m_deliverCopyData = std::move(delivery); }

    // Exports the object and claims the service name. False without a session bus or when
    // another process owns the name; the program then works alone (one warning per process).
    bool start();
    void stop();
    bool isRunning() const { return m_running; }

    const QString& serviceName() const { return m_serviceName; }
    QString objectPath() const { return busObjectPath(m_serviceName); }

    // Sends the Broadcast signal; false when the service is not running.
    bool broadcast(const QString& name, WPARAM wParam, LPARAM lParam);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void handlePostMessage(const QDBusMessage& message, const QDBusConnection& connection);
    void handleProperties(const QDBusMessage& message, const QDBusConnection& connection);
    void handleCopyData(const QDBusMessage& message, const QDBusConnection& connection);

    const MessageBusPolicy& m_policy;
    QString m_serviceName;
    QDBusConnection m_connection;
    bool m_objectRegistered = false;
    bool m_running = false;
    MessageBusExtension* m_extension = nullptr;
    MessageDelivery m_deliverMessage;
    CopyDataDelivery m_deliverCopyData;
};

} // namespace tivrel
