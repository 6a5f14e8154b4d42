#pragma once

// The device scanner: a worker thread that finds the supported HID collections
// as they arrive and leave. A pass lists the HID interfaces when a catalogue row
// is free and the node folder changed, probes the new ones, marks matching rows
// present in the run-time catalogue and reports each with the arrival message;
// rows whose node vanished are cleared and reported with the removal message. The
// identity message is posted once after the first pass.
//
// While the node folder is watched, the thread sleeps until the watch reports a
// change (then waits for the burst of changes a plug makes to settle: 20 ms without
// one, at most one pass interval, 100 ms) or a retry falls due: nothing wakes it
// while nothing happens.
// Without the watch it passes every interval.
//
// Messages leave through the owner's callbacks, on the scanner thread:
// - send: handles the message on the UI thread and returns its result, blocking
//   meanwhile, like a synchronous window message. Contract: it must also return
//   (with any value) as soon as stopEvent() is set, because the UI thread may be
//   blocked in stop() waiting for this thread. SyncReply does both. A
//   Qt::BlockingQueuedConnection does not, and deadlocks on stop.
// - post: queues the message for the UI thread and returns at once.
//
// The catalogue must outlive the scanner. start(), stop() and the destructor belong
// to the owner's thread; stop() is also safe while the scanner waits in send().
// A row claimed just before stop may never have been reported: a restarted
// scanner needs a fresh catalogue.

#include "device/HidrawWatch.h"
#include "device/RuntimeCatalog.h"
#include "device/StopEvent.h"
#include "platform/MessageNumbers.h"
#include "platform/WinTypes.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class HidDevice;

namespace tivrel {

inline constexpr UINT kScannerArrivalMessage = kMsgDeviceArrival; // wParam run-time row
inline constexpr UINT kScannerRemovalMessage = kMsgDeviceRemoval; // wParam run-time row

struct DeviceScannerMessages {
    UINT arrival = kScannerArrivalMessage;
    UINT removal = kScannerRemovalMessage;
    UINT identity = 0; // the registered product-identity message; 0 = none is posted
};

struct DeviceScannerOptions {
    std::chrono::milliseconds passInterval{100};
    // Off: list the interfaces on every pass, as where the node folder cannot be watched.
    bool watchNodes = true;
};

class DeviceScanner {
public:
    using SendFunction = std::function<LRESULT(UINT, WPARAM, LPARAM)>;
    using PostFunction = std::function<void(UINT, WPARAM, LPARAM)>;

    DeviceScanner(RuntimeCatalog& catalog, DeviceScannerMessages messages, SendFunction send,
                  PostFunction post, DeviceScannerOptions options = {});
    ~DeviceScanner(); // stops and joins; never from inside send()
    DeviceScanner(const DeviceScanner&) = delete;
    DeviceScanner& operator=(const DeviceScanner&) = delete;

    // Resets the stop event and starts the thread; false when it already runs.
    bool start();
    // Sets the stop event and waits for the thread to leave (promptly: every wait
    // of the thread is a wait on the stop event). From the scanner thread itself
    // (inside send) it only sets the event.
    void stop();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    const StopEvent& stopEvent() const { return m_stop; }

    // For tests and diagnostics.
    std::uint64_t passCount() const { return m_passes.load(std::memory_order_acquire); }
    std::uint64_t enumerationCount() const {
        return m_enumerations.load(std::memory_order_acquire);
    }
    bool isWatching() const { return m_watching.load(std::memory_order_acquire); }

private:
    static constexpr std::chrono::milliseconds kSettleQuiet{20};
    enum class Probe { Skipped, Claimed, Failed };

    void run();
    // Until the next pass is due; true when the stop event is set.
    bool waitForWork();
    // After the watch saw a change: waits until the nodes are quiet; true when stopped.
    bool settle();
    void pass();
    void refreshWatch();
    bool enumerationDue() const;
    void enumerateAndMatch();
    Probe considerPath(const QString& path);
    void checkPresence();
    void scheduleRetry();
    void clearRetry();

    RuntimeCatalog& m_catalog;
    const DeviceScannerMessages m_messages;
    const SendFunction m_send;
    const PostFunction m_post;
    const DeviceScannerOptions m_options;

    StopEvent m_stop;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<std::uint64_t> m_passes{0};
    std::atomic<std::uint64_t> m_enumerations{0};
    std::atomic<bool> m_watching{false};

    // Scanner thread only.
    std::unique_ptr<HidDevice> m_probe;
    HidrawWatch m_watch;
    bool m_dirty = true; // something may have changed since the last listing
    bool m_identityPosted = false;
    std::optional<std::chrono::steady_clock::time_point> m_retryAt;
    std::chrono::milliseconds m_retryDelay{0};
};

} // namespace tivrel
