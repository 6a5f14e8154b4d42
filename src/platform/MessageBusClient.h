#pragma once

// The sending side of the message bus: posts a registered message or a copy-data block to
// another program's service (the running copy of this program, the audio recorder, the
// service tool). Calls block for at most the time-out, like a message sent to a window
// that may hang.

#include "platform/MessageBus.h"

#include <QDBusConnection>

namespace tivrel {

struct BusCallResult {
    bool ok = false;        // the receiver answered without an error
    bool delivered = false; // and is acting on it (false: taken but ignored for now)
    QString errorName;      // D-Bus error name when !ok
    QString errorText;      // readable reason when !ok
};

class MessageBusClient {
public:
    static constexpr int kDefaultTimeoutMs = 1500;

    explicit MessageBusClient(QDBusConnection connection = QDBusConnection::sessionBus(),
                              int timeoutMs = kDefaultTimeoutMs);

    bool isConnected() const { return m_connection.isConnected(); }
    // Whether some process owns the service name (the peer is running).
    bool isServiceRunning(const QString& service) const;

    BusCallResult postMessage(const QString& service, const QString& name, WPARAM wParam,
                              LPARAM lParam) const;
    BusCallResult copyData(const QString& service, quint64 kind, const QByteArray& data) const;
    // The same without waiting for the answer (for the window's thread: a peer that
    // holds its name but never answers must not stall it). False when it could not
    // be sent at all; a refusal only shows in the debug log.
    bool sendCopyData(const QString& service, quint64 kind, const QByteArray& data) const;

private:
    BusCallResult call(const QString& service, const QString& method,
                       const QList<QVariant>& args) const;

    QDBusConnection m_connection;
    int m_timeoutMs;
};

} // namespace tivrel
