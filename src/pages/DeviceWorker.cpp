#include "pages/DeviceWorker.h"

#include "platform/ThreadName.h"

#include <algorithm>
#include <chrono>

DeviceWorker::DeviceWorker(AbortFunction abortBlockedExchange, const char* threadName)
    : m_abort(std::move(abortBlockedExchange)), m_thread([this, threadName] {
          tivrel::NameThisThread(threadName);
          Run();
      }) {}

DeviceWorker::~DeviceWorker() {
    Stop();
}

bool DeviceWorker::Post(Operation operation, std::string key, int settleMs) {
    if (!operation)
        return false;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(std::max(settleMs, 0));
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped)
            return false;
        auto same = key.empty() ? m_waiting.end()
                                : std::find_if(m_waiting.begin(), m_waiting.end(),
                                               [&](const Entry& e) { return e.key == key; });
        if (same != m_waiting.end()) {
            same->operation = std::move(operation);
            same->due = due;
        } else {
            m_waiting.push_back({std::move(key), std::move(operation), due});
        }
    }
    m_changed.notify_all();
    return true;
}

void DeviceWorker::CancelWaiting() {
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.clear();
    }
    m_changed.notify_all();
}

void DeviceWorker::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopped && !m_thread.joinable())
            return;
        m_stopped = true;
        m_waiting.clear();
    }
    m_stop.set();
    m_changed.notify_all();
    if (m_abort)
        m_abort();
    if (m_thread.joinable())
        m_thread.join();
}

std::size_t DeviceWorker::WaitingCount() const {
    const std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

bool DeviceWorker::Idle() const {
    const std::lock_guard lock(m_mutex);
    return m_waiting.empty() && !m_running;
}

bool DeviceWorker::WaitIdle(int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_waiting.empty() && !m_running; });
}

void DeviceWorker::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopped || !m_waiting.empty(); });
        if (m_stopped)
            return;
        // In order: the first waits out its settling time, and what follows waits with it.
        if (const Clock::time_point due = m_waiting.front().due; due > Clock::now()) {
            m_changed.wait_until(lock, due);
            continue;
        }
        Entry next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_running = true;
        lock.unlock();
        next.operation(m_stop);
        next.operation = nullptr; // its captures go before the worker reports idle
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}
