#pragma once

// Runs a device exchange and applies its result. With a worker attached, the
// exchange runs on the page's device worker and its result is applied later on the
// user-interface thread; without one (tools, tests of the protocol) both run at
// once on the caller's thread. Exchanges capture values, never page state: the
// user-interface thread may change that state while they run.

#include "pages/DeviceWorker.h"
#include "pages/IUiPoster.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

class DeviceExchanger {
public:
    DeviceExchanger() = default;
    DeviceExchanger(const DeviceExchanger&) = delete;
    DeviceExchanger& operator=(const DeviceExchanger&) = delete;

    // Both must outlive the worker's last operation; null detaches.
    void Attach(DeviceWorker* worker, IUiPoster* poster) {
        m_worker = poster ? worker : nullptr;
        m_poster = poster;
    }
    bool Deferred() const { return m_worker != nullptr; }

    // A non-empty key lets a newer exchange replace one still waiting; settleMs as
    // DeviceWorker::Post. Results of exchanges that finish after this object is gone
    // are dropped.
    template <typename R>
    void Run(std::string key, std::function<R()> exchange, std::function<void(R)> apply,
             int settleMs = 0) {
        if (!m_worker) {
            apply(exchange());
            return;
        }
        std::weak_ptr<int> alive = m_alive;
        IUiPoster* poster = m_poster;
        m_worker->Post(
            [exchange = std::move(exchange), apply = std::move(apply), alive,
             poster](const tivrel::StopEvent&) {
                R result = exchange();
                poster->Post([alive, apply, result = std::move(result)] {
                    if (alive.lock())
                        apply(result);
                });
            },
            std::move(key), settleMs);
    }

private:
    DeviceWorker* m_worker = nullptr;
    IUiPoster* m_poster = nullptr;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
