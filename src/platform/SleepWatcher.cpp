#include "platform/SleepWatcher.h"

SleepWatcher::SleepWatcher(Handler handler, QDBusConnection connection)
    : m_handler(std::move(handler)) {
    if (!connection.isConnected())
        return;
    m_watching = connection.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void SleepWatcher::onPrepareForSleep(bool start) {
    if (m_handler)
        m_handler(start);
}
