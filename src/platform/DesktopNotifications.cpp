#include "platform/DesktopNotifications.h"

#include "platform/DebugLog.h"
#include "platform/ProgramIdentity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tivrel {
namespace {
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
// The server's default time on screen.
constexpr int kServerTimeout = -1;
} // namespace

void DesktopNotifications::Show(const QString& tag, const QString& summary, const QString& body,
                                Urgency urgency) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    uint replaces = 0;
    for (const Shown& s : m_shown) {
        if (s.tag == tag)
            replaces = s.id;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kService), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopId));
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(static_cast<uchar>(static_cast<int>(urgency))));
    call << QString::fromLatin1(kProgramTitle) << replaces << QString::fromLatin1(kDesktopId)
         << summary << body << QStringList() << hints << kServerTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, &m_context,
        [this, tag](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError()) {
                TIVREL_DEBUG(
                    QStringLiteral("notification not shown: %1").arg(reply.error().message()));
                return;
            }
            for (Shown& s : m_shown) {
                if (s.tag == tag) {
                    s.id = reply.value();
                    return;
                }
            }
            m_shown.append({tag, reply.value()});
        });
}

} // namespace tivrel
