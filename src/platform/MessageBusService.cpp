#include "platform/MessageBusService.h"

#include "platform/DebugLog.h"

#include <QDBusMessage>
#include <QMetaObject>

#include <atomic>

namespace tivrel {

namespace {

const QString kIntrospection =
    QStringLiteral("  <interface name=\"%1\">\n"
                   "    <method name=\"PostMessage\">\n"
                   "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                   "      <arg name=\"wparam\" type=\"u\" direction=\"in\"/>\n"
                   "      <arg name=\"lparam\" type=\"x\" direction=\"in\"/>\n"
                   "      <arg name=\"delivered\" type=\"b\" direction=\"out\"/>\n"
                   "    </method>\n"
                   "    <method name=\"CopyData\">\n"
                   "      <arg name=\"kind\" type=\"t\" direction=\"in\"/>\n"
                   "      <arg name=\"data\" type=\"ay\" direction=\"in\"/>\n"
                   "      <arg name=\"delivered\" type=\"b\" direction=\"out\"/>\n"
                   "    </method>\n"
                   "    <signal name=\"Broadcast\">\n"
                   "      <arg name=\"name\" type=\"s\"/>\n"
                   "      <arg name=\"wparam\" type=\"u\"/>\n"
                   "      <arg name=\"lparam\" type=\"x\"/>\n"
                   "    </signal>\n"
                   "  </interface>\n");

void warnAloneOnce(const QString& why) {
    static std::atomic_bool warned{false};
    if (!warned.exchange(true))
        qWarning("Other programs cannot reach this program over the session bus: %s",
                 qUtf8Printable(why));
}

void replyVerdict(const QDBusMessage& message, const QDBusConnection& connection,
                  const BusAdmission& admission) {
    if (!message.isReplyRequired()) // posted without waiting for an answer
        return;
    switch (admission.verdict) {
    case BusVerdict::Accept:
    case BusVerdict::Ignore:
        connection.send(message.createReply(admission.verdict == BusVerdict::Accept));
        return;
    case BusVerdict::Unknown:
        connection.send(message.createErrorReply(kBusErrorUnknownMessage, admission.reason));
        return;
    case BusVerdict::Refuse:
        connection.send(message.createErrorReply(kBusErrorRefused, admission.reason));
        return;
    }
}

} // namespace

MessageBusService::MessageBusService(const MessageBusPolicy& policy, QString serviceName,
                                     QDBusConnection connection, QObject* parent)
    : QDBusVirtualObject(parent), policy_(policy), serviceName_(std::move(serviceName)),
      connection_(std::move(connection)) {}

MessageBusService::~MessageBusService() {
    stop();
}

bool MessageBusService::start() {
    if (running_)
        return true;
    if (!connection_.isConnected()) {
        warnAloneOnce(connection_.lastError().isValid() ? connection_.lastError().message()
                                                        : QStringLiteral("no session bus"));
        return false;
    }
    objectRegistered_ = connection_.registerVirtualObject(objectPath(), this);
    if (!objectRegistered_) {
        warnAloneOnce(QStringLiteral("cannot export %1").arg(objectPath()));
        return false;
    }
    if (!connection_.registerService(serviceName_)) {
        connection_.unregisterObject(objectPath());
        objectRegistered_ = false;
        warnAloneOnce(QStringLiteral("%1 is owned by another process").arg(serviceName_));
        return false;
    }
    running_ = true;
    return true;
}

void MessageBusService::stop() {
    if (running_)
        connection_.unregisterService(serviceName_);
    if (objectRegistered_)
        connection_.unregisterObject(objectPath());
    running_ = false;
    objectRegistered_ = false;
}

bool MessageBusService::broadcast(const QString& name, WPARAM wParam, LPARAM lParam) {
    if (!running_)
        return false;
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath(), busInterface(serviceName_), kBusSignalBroadcast);
    signal << name << static_cast<uint>(wParam) << static_cast<qlonglong>(lParam);
    return connection_.send(signal);
}

QString MessageBusService::introspect(const QString& path) const {
    if (path != objectPath())
        return {};
    return kIntrospection.arg(busInterface(serviceName_));
}

bool MessageBusService::handleMessage(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage || message.path() != objectPath())
        return false;
    // Callers may leave the interface out; any other interface is not ours to answer.
    if (!message.interface().isEmpty() && message.interface() != busInterface(serviceName_))
        return false;
    if (message.member() == kBusMethodPostMessage) {
        handlePostMessage(message, connection);
        return true;
    }
    if (message.member() == kBusMethodCopyData) {
        handleCopyData(message, connection);
        return true;
    }
    return false;
}

void MessageBusService::handlePostMessage(const QDBusMessage& message,
                                          const QDBusConnection& connection) {
    if (message.signature() != QLatin1String("sux")) {
        connection.send(message.createErrorReply(
            QDBusError::InvalidArgs, QStringLiteral("PostMessage takes (s name, u wparam, x "
                                                    "lparam), got (%1)")
                                         .arg(message.signature())));
        return;
    }
    const QList<QVariant> args = message.arguments();
    const QString name = args.at(0).toString();
    const auto wParam = static_cast<WPARAM>(args.at(1).toUInt());
    const auto lParam = static_cast<LPARAM>(args.at(2).toLongLong());

    const QByteArray utf8 = name.toUtf8();
    const BusAdmission admission = policy_.admitMessage(std::string_view(utf8.data(), utf8.size()));
    TIVREL_DEBUG(QStringLiteral("bus PostMessage %1 %2 %3 from %4: verdict %5")
                     .arg(name)
                     .arg(wParam)
                     .arg(lParam)
                     .arg(message.service())
                     .arg(static_cast<int>(admission.verdict)));
    if (admission.verdict == BusVerdict::Accept) {
        const UINT number = admission.message;
        QMetaObject::invokeMethod(
            this,
            [this, number, wParam, lParam] {
                if (deliverMessage_)
                    deliverMessage_(number, wParam, lParam);
            },
            Qt::QueuedConnection);
    }
    replyVerdict(message, connection, admission);
}

void MessageBusService::handleCopyData(const QDBusMessage& message,
                                       const QDBusConnection& connection) {
    if (message.signature() != QLatin1String("tay")) {
        connection.send(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("CopyData takes (t kind, ay data), got (%1)").arg(message.signature())));
        return;
    }
    const QList<QVariant> args = message.arguments();
    const quint64 kind = args.at(0).toULongLong();
    const QByteArray data = args.at(1).toByteArray();

    const BusAdmission admission = policy_.admitCopyData(kind, data.size());
    TIVREL_DEBUG(QStringLiteral("bus CopyData kind %1, %2 bytes from %3: verdict %4")
                     .arg(kind)
                     .arg(data.size())
                     .arg(message.service())
                     .arg(static_cast<int>(admission.verdict)));
    if (admission.verdict == BusVerdict::Accept) {
        QMetaObject::invokeMethod(
            this,
            [this, kind, data] {
                if (deliverCopyData_)
                    deliverCopyData_(kind, data);
            },
            Qt::QueuedConnection);
    }
    replyVerdict(message, connection, admission);
}

} // namespace tivrel
