#pragma once

// Desktop notifications through org.freedesktop.Notifications on the session bus.
// Sent without waiting: with no notification server on the bus the call fails
// quietly, and nothing else changes.

#include <QList>
#include <QObject>
#include <QString>

namespace tivrel {

class DesktopNotifications {
public:
    enum class Urgency { Low = 0, Normal = 1, Critical = 2 };

    // Shows summary and body; a later Show with the same tag replaces this one
    // (one bubble per device and subject, not a pile).
    void Show(const QString& tag, const QString& summary, const QString& body,
              Urgency urgency = Urgency::Normal);

private:
    // The server's id of the last bubble of each tag, which replaces it.
    struct Shown {
        QString tag;
        uint id = 0;
    };
    QList<Shown> m_shown;
    // Owns the calls under way: their answers are dropped once this object goes.
    QObject m_context;
};

} // namespace tivrel
