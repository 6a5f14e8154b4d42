#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the UI thread reads the other end.
int g_signalWrite = -1;
int g_signalRead = -1;
constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnTerminationSignal(int) {
    const char byte = 1;
    if (g_signalWrite >= 0)
        (void)::write(g_signalWrite, &byte, 1);
}

bool g_instance = false;

bool Install() {
    if (g_signalRead >= 0)
        return true;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    g_signalWrite = fds[0];
    g_signalRead = fds[1];
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    return true;
}

} // namespace

void TerminationSignals::CatchEarly() {
    Install();
}

TerminationSignals::TerminationSignals(std::function<void()> handler)
    : m_handler(std::move(handler)) {
    if (g_instance || !Install())
        return;
    g_instance = true;
    m_notifier = new QSocketNotifier(g_signalRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_signalWrite);
    ::close(g_signalRead);
    g_signalWrite = -1;
    g_signalRead = -1;
    g_instance = false;
}

void TerminationSignals::onSignal() {
    char byte = 0;
    (void)::read(g_signalRead, &byte, 1);
    if (m_handler)
        m_handler();
}
