/*
 * Sends PostMessage and CopyData calls to a peer's service, deriving the object path and interface
 * from the service name alone. postMessage and copyData both go through call, which blocks for up
 * to the time-out and turns the reply or error into a BusCallResult. sendCopyData sends the same
 * call without waiting, and a failure only reaches the debug log.
 */
#include "platform/MessageBusClient.h"

#include "platform/DebugLog.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <limits>

namespace tivrel {

MessageBusClient::MessageBusClient(QDBusConnection connection, int timeoutMs)
    : m_connection(std::move(connection)), m_timeoutMs(timeoutMs) {}

bool MessageBusClient::isServiceRunning(const QString& service) const {
    if (!m_connection.isConnected() || m_connection.interface() == nullptr)
        return false;
    // A blocking query to the bus daemon; value() gives false when that query itself fails.
    return m_connection.interface()->isServiceRegistered(service).value();
}

BusCallResult MessageBusClient::postMessage(const QString& service, const QString& name,
                                            WPARAM wParam, LPARAM lParam) const {
    // wParam travels as 32 bits; never cut a larger value silently.
    if (wParam > std::numeric_limits<uint>::max()) {
        // Nothing is sent: the result has ok and delivered false and an InvalidArgs error, the
        // same shape a receiver's refusal would give.
        BusCallResult result;
        result.errorName = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        result.errorText = QStringLiteral("wParam %1 does not fit in 32 bits").arg(wParam);
        return result;
    }
    // The uint and qlonglong arguments make the signature "sux", which the receiving service
    // checks before reading anything.
    return call(service, kBusMethodPostMessage,
                {name, static_cast<uint>(wParam), static_cast<qlonglong>(lParam)});
}

BusCallResult MessageBusClient::copyData(const QString& service, quint64 kind,
                                         const QByteArray& data) const {
    // QVariant::fromValue keeps the quint64 as "t", so the call matches the "tay" signature the
    // receiver requires.
    return call(service, kBusMethodCopyData, {QVariant::fromValue(kind), data});
}

bool MessageBusClient::sendCopyData(const QString& service, quint64 kind,
                                    const QByteArray& data) const {
    if (!m_connection.isConnected())
        return false;
    QDBusMessage request = QDBusMessage::createMethodCall(
        service, busObjectPath(service), busInterface(service), kBusMethodCopyData);
    request.setArguments({QVariant::fromValue(kind), data});
    // asyncCall returns at once, and the watcher has no parent, so the finished handler must
    // delete it. The lambda copies service because the caller's string may be gone when the answer
    // arrives.
    const QDBusPendingCall pending = m_connection.asyncCall(request, m_timeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [service](QDBusPendingCallWatcher* done) {
            if (done->isError())
                TIVREL_DEBUG(
                    QStringLiteral("bus CopyData to %1: %2").arg(service, done->error().message()));
            done->deleteLater();
        });
    // True only means the connection was up; a refusal or time-out shows up later in the handler.
    return true;
}

BusCallResult MessageBusClient::call(const QString& service, const QString& method,
                                     const QList<QVariant>& args) const {
    BusCallResult result;
    if (!m_connection.isConnected()) {
        result.errorName = QStringLiteral("org.freedesktop.DBus.Error.NoServer");
        result.errorText = QStringLiteral("no session bus");
        return result;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(service, busObjectPath(service),
                                                          busInterface(service), method);
    request.setArguments(args);
    // QDBus::Block waits without running this thread's event loop; a time-out comes back as an
    // error message and lands in errorName.
    const QDBusMessage reply = m_connection.call(request, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        result.errorName = reply.errorName();
        result.errorText = reply.errorMessage();
        return result;
    }
    result.ok = true;
    const QList<QVariant> out = reply.arguments();
    // A peer that answers without a value took the call.
    result.delivered = out.isEmpty() || out.first().toBool();
    return result;
}

} // namespace tivrel
