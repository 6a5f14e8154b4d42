#include "device/DeviceScanner.h"

#include "device/HidDevice.h"
#include "platform/DebugLog.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <poll.h>

namespace tivrel {

namespace {

using Clock = std::chrono::steady_clock;

// A path that matches a row but cannot be opened yet (udev still granting access,
// or no access at all) is tried again, less often the longer it keeps failing.
constexpr std::chrono::milliseconds kMaxRetryDelay{1000};

constexpr DWORD kMaxWordNumber = 0xFFFF;

// Pre-open filter: some catalogue row has these ids, interface and collection.
bool catalogRowHasIds(const DeviceCatalogTable& table, const DeviceCatalogEntry& candidate) {
    return std::any_of(table.begin(), table.end(), [&](const DeviceCatalogEntry& row) {
        return row.vendorId == candidate.vendorId && row.productId == candidate.productId &&
               row.collection == candidate.collection &&
               row.interfaceNumber == candidate.interfaceNumber;
    });
}

// The first catalogue row that the opened collection matches, or none.
const DeviceCatalogEntry* catalogRowMatching(const DeviceCatalogTable& table,
                                             const DeviceCatalogEntry& candidate) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const DeviceCatalogEntry& row) {
        return row.vendorId == candidate.vendorId && row.productId == candidate.productId &&
               row.collection == candidate.collection &&
               row.interfaceNumber == candidate.interfaceNumber &&
               row.usagePage == candidate.usagePage && row.usage == candidate.usage;
    });
    return it == table.end() ? nullptr : &*it;
}

} // namespace

DeviceScanner::DeviceScanner(RuntimeCatalog& catalog, DeviceScannerMessages messages,
                             SendFunction send, PostFunction post, DeviceScannerOptions options)
    : m_catalog(catalog), m_messages(messages), m_send(std::move(send)), m_post(std::move(post)),
      m_options(options), m_probe(std::make_unique<HidDevice>()) {}

DeviceScanner::~DeviceScanner() {
    stop();
}

bool DeviceScanner::start() {
    if (m_thread.joinable()) {
        if (isRunning())
            return false;
        m_thread.join(); // ended on its own earlier
    }
    m_stop.reset();
    m_identityPosted = false;
    m_dirty = true;
    clearRetry();
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { run(); });
    return true;
}

void DeviceScanner::stop() {
    m_stop.set();
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    m_thread.join();
}

void DeviceScanner::run() {
    tivrel::NameThisThread("tivrel-scanner");
    // The first look comes at once.
    for (bool first = true;; first = false) {
        if (first ? m_stop.isSet() : waitForWork()) {
            TIVREL_DEBUG(QStringLiteral("抓取设备线程设定退出"));
            break;
        }
        pass();
    }
    m_watch.close();
    m_watching.store(false, std::memory_order_release);
    m_running.store(false, std::memory_order_release);
}

bool DeviceScanner::waitForWork() {
    const auto interval = m_options.passInterval;
    const bool watched = m_watch.isActive() && m_stop.fd() >= 0;
    // Unwatched, or with a listing still owed to a freed row: the old pace.
    if (!watched || (m_dirty && m_catalog.anyFree()))
        return m_stop.wait(static_cast<DWORD>(interval.count()));
    int timeoutMs = -1;
    if (m_retryAt) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*m_retryAt - Clock::now());
        timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd fds[2] = {{m_stop.fd(), POLLIN, 0}, {m_watch.fd(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (m_stop.isSet())
        return true;
    if (ready > 0 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0)
        return settle();
    return false;
}

bool DeviceScanner::settle() {
    // A plug or unplug is a burst of node changes: one pass once the nodes have been
    // quiet for a moment, and never later than one pass interval after the first.
    const auto deadline = Clock::now() + m_options.passInterval;
    for (;;) {
        if (m_watch.takeChanges()) {
            m_dirty = true;
            clearRetry();
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (!m_watch.isActive() || left.count() <= 0)
            return m_stop.isSet();
        pollfd fds[2] = {{m_stop.fd(), POLLIN, 0}, {m_watch.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::min(left, kSettleQuiet).count()));
        if (m_stop.isSet())
            return true;
        if (ready == 0)
            return false;
    }
}

void DeviceScanner::pass() {
    refreshWatch();
    if (m_watch.isActive() && m_watch.takeChanges()) {
        m_dirty = true;
        clearRetry();
    }
    m_watching.store(m_watch.isActive(), std::memory_order_release);

    if (m_catalog.anyFree() && enumerationDue())
        enumerateAndMatch();
    if (!m_identityPosted && !m_stop.isSet()) {
        m_identityPosted = true;
        if (m_messages.identity != 0 && m_post)
            m_post(m_messages.identity, 0, 0);
    }
    checkPresence();
    m_passes.fetch_add(1, std::memory_order_acq_rel);
}

void DeviceScanner::refreshWatch() {
    if (!m_options.watchNodes)
        return;
    const QString root = HidDevice::DeviceRoot();
    if (m_watch.isActive() && m_watch.root() == root)
        return;
    // Whatever changed before the watch began was not seen: list once more.
    if (m_watch.watch(root))
        m_dirty = true;
}

bool DeviceScanner::enumerationDue() const {
    if (!m_watch.isActive() || m_dirty)
        return true;
    return m_retryAt && Clock::now() >= *m_retryAt;
}

void DeviceScanner::enumerateAndMatch() {
    m_dirty = false;
    m_enumerations.fetch_add(1, std::memory_order_acq_rel);
    if (!m_probe->Enumerate()) {
        // Tried again later rather than giving up on devices for the rest of the run.
        TIVREL_DEBUG(QStringLiteral("device scan: cannot list the HID interfaces: %1")
                         .arg(m_probe->LastError()));
        scheduleRetry();
        return;
    }
    bool failed = false;
    for (QString path = m_probe->NextPath(); !path.isEmpty() && !m_stop.isSet();
         path = m_probe->NextPath()) {
        if (considerPath(path) == Probe::Failed)
            failed = true;
    }
    m_probe->FreePaths();
    if (failed)
        scheduleRetry();
    else
        clearRetry();
}

DeviceScanner::Probe DeviceScanner::considerPath(const QString& path) {
    if (m_catalog.holdsPath(path))
        return Probe::Skipped; // its row is present: no second probe
    const HidPathInfo info = HidDevice::ParsePath(path);
    if (info.interfaceNumber > kMaxWordNumber || info.collectionNumber > kMaxWordNumber)
        return Probe::Skipped;
    DeviceCatalogEntry candidate;
    candidate.vendorId = info.vendorId;
    candidate.productId = info.productId;
    candidate.interfaceNumber = static_cast<WORD>(info.interfaceNumber);
    candidate.collection = static_cast<WORD>(info.collectionNumber);
    const DeviceCatalogTable& rows = m_catalog.data().rows;
    if (!catalogRowHasIds(rows, candidate) ||
        !m_catalog.hasFreeRow(candidate.vendorId, candidate.productId, candidate.interfaceNumber,
                              candidate.collection))
        return Probe::Skipped;

    if (!m_probe->Open(path, true, false, true, false))
        return Probe::Failed;
    candidate.vendorId = m_probe->Attributes().VendorID;
    candidate.productId = m_probe->Attributes().ProductID;
    candidate.usagePage = m_probe->Caps().UsagePage;
    candidate.usage = m_probe->Caps().Usage;
    m_probe->Close();

    const DeviceCatalogEntry* model = catalogRowMatching(rows, candidate);
    if (!model)
        return Probe::Skipped;
    candidate.kind = model->kind;
    candidate.role = model->role;
    const int row = m_catalog.claim(candidate, path);
    if (row < 0)
        return Probe::Skipped;
    if (m_send && !m_stop.isSet())
        m_send(m_messages.arrival, static_cast<WPARAM>(row), 0);
    return Probe::Claimed;
}

void DeviceScanner::checkPresence() {
    for (const auto& [row, path] : m_catalog.presentRows()) {
        if (m_stop.isSet())
            return;
        if (HidDevice::PathPresent(path) || !m_catalog.release(row))
            continue;
        m_dirty = true; // a freed row may take an interface that found none free
        if (m_send)
            m_send(m_messages.removal, static_cast<WPARAM>(row), 0);
    }
}

void DeviceScanner::scheduleRetry() {
    m_retryDelay =
        m_retryDelay.count() == 0
            ? m_options.passInterval
            : std::min(m_retryDelay * 2, std::max(kMaxRetryDelay, m_options.passInterval));
    m_retryAt = Clock::now() + m_retryDelay;
}

void DeviceScanner::clearRetry() {
    m_retryAt.reset();
    m_retryDelay = std::chrono::milliseconds(0);
}

} // namespace tivrel
