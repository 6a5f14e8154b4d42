#pragma once

// Tells the program when the system is about to sleep and when it woke up, from
// logind's PrepareForSleep signal on the system bus. Without a system bus (or
// without logind) it never reports anything.

#include <QDBusConnection>
#include <QObject>

#include <functional>

class SleepWatcher : public QObject {
    Q_OBJECT
public:
    // suspending: true before sleep, false after waking.
    using Handler = std::function<void(bool suspending)>;

    explicit SleepWatcher(Handler handler,
                          QDBusConnection connection = QDBusConnection::systemBus());
    bool isWatching() const { return m_watching; }

private slots:
    void onPrepareForSleep(bool start);

private:
    Handler m_handler;
    bool m_watching = false;
};
