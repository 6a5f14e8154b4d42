/*
 * Exports the program's service object on a D-Bus connection and answers PostMessage and CopyData.
 * For each call it asks the MessageBusPolicy for a verdict on the bus's dispatch thread, replies
 * with that verdict, and queues an accepted message to the object's own thread through the
 * delivery callbacks. start exports the object before claiming the name, and stop releases both.
 * handleMessage gives other paths, and calls naming the extension's interface, to the optional
 * extension, and answers the standard Properties interface itself. Anything else addressed to its
 * own interface gets UnknownMethod.
 */
#include "platform/MessageBusService.h"

#include "platform/DebugLog.h"

#include <QDBusMessage>
#include <QMetaObject>

#include <atomic>

namespace tivrel {

namespace {

// The introspection fragment for the service interface; %1 takes the interface name, and
// introspect appends the extension's fragment after it.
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
    // A function-local static shared by every service in the process; exchange lets exactly one
    // caller print, even when several threads fail at once.
    static std::atomic_bool warned{false};
    if (!warned.exchange(true))
        qWarning("Other programs cannot reach this program over the session bus: %s",
                 qUtf8Printable(why));
}

// Error texts may quote what a caller sent; a caller's 100 KB name is not echoed whole.
constexpr qsizetype kMaxErrorText = 200;

QString Cut(const QString& text) {
    if (text.size() <= kMaxErrorText)
        return text;
    // A 300-character text keeps 199 characters plus the ellipsis, 200 in all, so no error text
    // exceeds kMaxErrorText.
    return text.left(kMaxErrorText - 1) + QChar(0x2026);
}

void sendError(const QDBusMessage& message, const QDBusConnection& connection, const QString& name,
               const QString& text) {
    // A call sent without expecting a reply gets no error either.
    if (message.isReplyRequired())
        connection.send(message.createErrorReply(name, Cut(text)));
}

void replyVerdict(const QDBusMessage& message, const QDBusConnection& connection,
                  const BusAdmission& admission) {
    if (!message.isReplyRequired()) // posted without waiting for an answer
        return;
    switch (admission.verdict) {
    case BusVerdict::Accept:
    case BusVerdict::Ignore:
        // Accept answers true and Ignore answers false, which MessageBusClient reads as delivered;
        // Unknown and Refuse become named errors carrying the policy's reason.
        connection.send(message.createReply(admission.verdict == BusVerdict::Accept));
        return;
    case BusVerdict::Unknown:
        sendError(message, connection, kBusErrorUnknownMessage, admission.reason);
        return;
    case BusVerdict::Refuse:
        sendError(message, connection, kBusErrorRefused, admission.reason);
        return;
    }
}

} // namespace

MessageBusService::MessageBusService(const MessageBusPolicy& policy, QString serviceName,
                                     QDBusConnection connection, QObject* parent)
    : QDBusVirtualObject(parent), m_policy(policy), m_serviceName(std::move(serviceName)),
      m_connection(std::move(connection)) {}

MessageBusService::~MessageBusService() {
    // Releases the name and the export so the connection no longer routes calls to this destroyed
    // object.
    stop();
}

bool MessageBusService::start() {
    if (m_running)
        return true;
    if (!m_connection.isConnected()) {
        warnAloneOnce(m_connection.lastError().isValid() ? m_connection.lastError().message()
                                                         : QStringLiteral("no session bus"));
        return false;
    }
    // With an extension the export covers sub-paths too, so device objects below the root reach
    // handleMessage; without one only the root itself is exported.
    m_objectRegistered = m_connection.registerVirtualObject(
        objectPath(), this, m_extension ? QDBusConnection::SubPath : QDBusConnection::SingleNode);
    if (!m_objectRegistered) {
        warnAloneOnce(QStringLiteral("cannot export %1").arg(objectPath()));
        return false;
    }
    // The object is exported first so the name is never owned with nothing to answer. If the name
    // is taken, the export is undone and a later start begins again from scratch.
    if (!m_connection.registerService(m_serviceName)) {
        m_connection.unregisterObject(objectPath());
        m_objectRegistered = false;
        warnAloneOnce(QStringLiteral("%1 is owned by another process").arg(m_serviceName));
        return false;
    }
    m_running = true;
    return true;
}

void MessageBusService::stop() {
    if (m_running)
        m_connection.unregisterService(m_serviceName);
    if (m_objectRegistered)
        m_connection.unregisterObject(objectPath());
    m_running = false;
    m_objectRegistered = false;
}

bool MessageBusService::broadcast(const QString& name, WPARAM wParam, LPARAM lParam) {
    if (!m_running)
        return false;
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath(), busInterface(m_serviceName), kBusSignalBroadcast);
    signal << name << static_cast<uint>(wParam) << static_cast<qlonglong>(lParam);
    return m_connection.send(signal);
}

QString MessageBusService::introspect(const QString& path) const {
    // The extension is asked for every path, because only it knows the child objects below the
    // root.
    const QString extension = m_extension ? m_extension->introspect(path) : QString();
    if (path != objectPath())
        return extension;
    return kIntrospection.arg(busInterface(m_serviceName)) + extension;
}

bool MessageBusService::handleMessage(const QDBusMessage& message,
                                      const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Paths other than the root can only arrive through the SubPath export, and they belong to the
    // extension; with none, the call is left unhandled.
    if (message.path() != objectPath())
        return m_extension && m_extension->handleMessage(message, connection);
    if (m_extension && message.interface() == m_extension->interfaceName())
        return m_extension->handleMessage(message, connection);
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
        handleProperties(message, connection);
        return true;
    }
    // Callers may leave the interface out; any other interface is not ours to answer.
    if (!message.interface().isEmpty() && message.interface() != busInterface(m_serviceName))
        return false;
    if (message.member() == kBusMethodPostMessage) {
        handlePostMessage(message, connection);
        return true;
    }
    if (message.member() == kBusMethodCopyData) {
        handleCopyData(message, connection);
        return true;
    }
    // A call that names no interface and no method of ours is offered to the extension, such as a
    // device-list method on the root. Only if it declines is UnknownMethod sent.
    if (message.interface().isEmpty() && m_extension &&
        m_extension->handleMessage(message, connection))
        return true;
    sendError(
        message, connection, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("no method %1 in %2").arg(message.member(), busInterface(m_serviceName)));
    // True even after an error reply, so the connection does not answer a second time.
    return true;
}

void MessageBusService::handleProperties(const QDBusMessage& message,
                                         const QDBusConnection& connection) {
    // The interface has no properties; introspection lists the standard interface,
    // so its calls are answered as such.
    const QList<QVariant> args = message.arguments();
    const QString interface = args.isEmpty() ? QString() : args.first().toString();
    // Neither interface of this object has properties.
    const bool ours = interface.isEmpty() || interface == busInterface(m_serviceName) ||
                      (m_extension && interface == m_extension->interfaceName());
    // GetAll with no interface, ours or the extension's, gets an empty a{sv}; GetAll naming any
    // other interface gets UnknownInterface.
    if (message.member() == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
        if (!ours) {
            sendError(message, connection,
                      QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                      QStringLiteral("no interface %1 here").arg(interface));
            return;
        }
        if (message.isReplyRequired())
            connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
        return;
    }
    // Get and Set are refused whatever interface they name, since the root exposes no properties.
    if (message.member() == QLatin1String("Get") || message.member() == QLatin1String("Set")) {
        sendError(message, connection, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                  QStringLiteral("%1 has no properties").arg(busInterface(m_serviceName)));
        return;
    }
    // Every other Properties member, and GetAll with a signature other than "s", ends here.
    sendError(
        message, connection, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("no method %1 in org.freedesktop.DBus.Properties").arg(message.member()));
}

void MessageBusService::handlePostMessage(const QDBusMessage& message,
                                          const QDBusConnection& connection) {
    // Checking the signature first guarantees that args.at(0..2) exist with these types. For
    // example, a call sent as (s, i, x) gets InvalidArgs quoting "six".
    if (message.signature() != QLatin1String("sux")) {
        sendError(message, connection, QDBusError::errorString(QDBusError::InvalidArgs),
                  QStringLiteral("PostMessage takes (s name, u wparam, x lparam), got (%1)")
                      .arg(message.signature()));
        return;
    }
    const QList<QVariant> args = message.arguments();
    const QString name = args.at(0).toString();
    const auto wParam = static_cast<WPARAM>(args.at(1).toUInt());
    const auto lParam = static_cast<LPARAM>(args.at(2).toLongLong());

    // The policy takes UTF-8 bytes; utf8 keeps them alive while the string_view is in use.
    const QByteArray utf8 = name.toUtf8();
    const BusAdmission admission =
        m_policy.admitMessage(std::string_view(utf8.data(), utf8.size()));
    TIVREL_DEBUG(QStringLiteral("bus PostMessage %1 %2 %3 from %4: verdict %5")
                     .arg(name)
                     .arg(wParam)
                     .arg(lParam)
                     .arg(message.service())
                     .arg(static_cast<int>(admission.verdict)));
    // The policy's verdict comes on the dispatch thread, while delivery is queued to this object's
    // thread. The caller's true therefore means only that the message was accepted, not that it
    // has been handled.
    if (admission.verdict == BusVerdict::Accept) {
        const UINT number = admission.message;
        QMetaObject::invokeMethod(
            this,
            [this, number, wParam, lParam] {
                if (m_deliverMessage)
                    m_deliverMessage(number, wParam, lParam);
            },
            Qt::QueuedConnection);
    }
    replyVerdict(message, connection, admission);
}

void MessageBusService::handleCopyData(const QDBusMessage& message,
                                       const QDBusConnection& connection) {
    // "tay" guarantees a quint64 kind and a byte array before either is read.
    if (message.signature() != QLatin1String("tay")) {
        connection.send(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("CopyData takes (t kind, ay data), got (%1)").arg(message.signature())));
        return;
    }
    const QList<QVariant> args = message.arguments();
    const quint64 kind = args.at(0).toULongLong();
    const QByteArray data = args.at(1).toByteArray();

    // The policy sees only the kind and the size, which is enough to refuse a block whose size
    // does not fit its kind.
    const BusAdmission admission = m_policy.admitCopyData(kind, data.size());
    TIVREL_DEBUG(QStringLiteral("bus CopyData kind %1, %2 bytes from %3: verdict %4")
                     .arg(kind)
                     .arg(data.size())
                     .arg(message.service())
                     .arg(static_cast<int>(admission.verdict)));
    if (admission.verdict == BusVerdict::Accept) {
        QMetaObject::invokeMethod(
            this,
            [this, kind, data] {
                if (m_deliverCopyData)
                    m_deliverCopyData(kind, data);
            },
            Qt::QueuedConnection);
    }
    replyVerdict(message, connection, admission);
}

} // namespace tivrel
