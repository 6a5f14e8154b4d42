#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread, so that a
// session logout or Ctrl+C ends the program the orderly way (workers joined,
// devices closed) instead of killing it mid-exchange.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One instance at a time; handler runs on the thread that created it.
    explicit TerminationSignals(std::function<void()> handler);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    bool isActive() const { return m_notifier != nullptr; }

    // Catches the signals from the first moment of the program (before Qt exists);
    // one that comes before an instance is made is handed to it once its thread
    // runs an event loop.
    static void CatchEarly();

private:
    void onSignal();

    std::function<void()> m_handler;
    QSocketNotifier* m_notifier = nullptr;
};
