#pragma once

// The answer to one message that a worker hands to the UI thread and waits for,
// as a synchronous window message does, except that the worker stops waiting
// when its stop event is set: the UI thread may be the one stopping it, and
// would otherwise wait for the worker while the worker waits for it.
//
//   auto reply = std::make_shared<SyncReply>();
//   QMetaObject::invokeMethod(window, [=] {
//       if (!reply->abandoned())
//           reply->complete(window->handle(msg, wParam, lParam));
//   }, Qt::QueuedConnection);
//   return reply->wait(scanner.stopEvent()).value_or(0);

#include "device/StopEvent.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace tivrel {

class SyncReply {
public:
    SyncReply();
    ~SyncReply();
    SyncReply(const SyncReply&) = delete;
    SyncReply& operator=(const SyncReply&) = delete;

    // Handling side: hands over the result and releases the waiter (once).
    void complete(LRESULT result);
    // True once the waiter gave up; the handler may then skip its work.
    bool abandoned() const { return m_abandoned.load(std::memory_order_acquire); }

    // Waiting side: the result, or nothing when stop was set first (the reply is
    // then abandoned). A result that is already there wins over stop.
    std::optional<LRESULT> wait(const StopEvent& stop);

private:
    std::mutex m_mutex;
    std::optional<LRESULT> m_result;
    std::atomic<bool> m_abandoned{false};
    int m_fd = -1; // readable once completed
};

} // namespace tivrel
