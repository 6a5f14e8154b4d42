/*
 * Implements HID device access on hidraw nodes behind a Windows-style HID API. Enumerate lists the
 * nodes under DeviceRoot, reads each node's report descriptor and builds one path string per
 * top-level collection, in the form node + "#vid_xxxx&pid_xxxx&mi_xx&colxx", caching the paths per
 * node key. Open and Reopen parse the collection back out of the path, open the transport and
 * publish a Session (transport, preparsed data, eventfd abort signal) together with the item
 * tables under the mutex. Read, Write and FlushQueue each hold a TransferScope with its own copy
 * of the session, so Close can abort and drop the session while transfers finish on that copy; the
 * destructor waits until none is left.
 */
#include "device/HidDevice.h"

#include "device/HidTransport.h"
#include "device/HidrawSysfs.h"
#include "device/ReportDescriptorParser.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Every report buffer holds kMaxReport bytes; Read and Write allocate one byte more so that a
// report id of 0 can sit in byte 0 when the device uses no ids.
constexpr std::size_t kMaxReport = ReportDescriptorParser::kMaxReportBytes;
// SetOutputReport gives Write this long before the wait for the node to accept the report ends
// with a timeout.
constexpr DWORD kSetOutputReportTimeoutMs = 1000;
// FlushQueue stops after this many reports and still returns true.
constexpr int kFlushLimit = 4096; // a device flooding reports must not hold us forever

// Guards g_rootOverride; when the override is non-empty it beats the environment variable in
// DeviceRoot.
std::mutex g_rootMutex;
QString g_rootOverride;

// The node part of a path is everything before the first '#': "X#&mi_00" gives "X", and a path
// without '#' is returned whole.
QString nodeOfPath(const QString& path) {
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    return hash < 0 ? path : path.left(hash);
}

// Text after the last '/'; with no slash lastIndexOf gives -1, so mid(0) returns the whole string.
QString nodeName(const QString& node) {
    return node.mid(node.lastIndexOf(QLatin1Char('/')) + 1);
}

// Hexadecimal number right after key (case-insensitive), searched from the first '#'
// so that folder names in front of the node cannot match; 0 when absent.
DWORD hexAfter(const QString& path, QLatin1String key) {
    // Starts at the '#', or at 0 when the path has none; for "X#vid_046d&pid_c52b&mi_02" and key
    // "pid_" it reads c, 5, 2, b, stops at '&' and returns 0xc52b.
    const qsizetype from = std::max<qsizetype>(path.indexOf(QLatin1Char('#')), 0);
    const qsizetype at = path.indexOf(key, from, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    DWORD value = 0;
    // At most 8 digits are read, so the value fits a DWORD; the first non-hex character ends the
    // number.
    for (qsizetype i = at + key.size(); i < path.size() && i < at + key.size() + 8; ++i) {
        const char16_t c = path.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        value = value * 16 + static_cast<DWORD>(digit);
    }
    return value;
}

// Ids become 4 lower-case hex digits, the interface and collection 2: vendor 0x46d, product
// 0xc52b, interface 2, collection 3 give node + "#vid_046d&pid_c52b&mi_02&col03". Collection 0
// adds no "&col", which ParseCollectionNumber reads back as 0.
QString buildPath(const QString& root, const HidrawNodeInfo& info, int collection) {
    QString path = HidrawSysfs::NodePath(root, info.name) + QLatin1Char('#');
    if (info.vendorId != 0 || info.productId != 0)
        path += QStringLiteral("vid_%1&pid_%2")
                    .arg(info.vendorId, 4, 16, QLatin1Char('0'))
                    .arg(info.productId, 4, 16, QLatin1Char('0'));
    // "&mi_" even without ids, so that the interface number parses the same way.
    path += QStringLiteral("&mi_%1").arg(info.interfaceNumber, 2, 16, QLatin1Char('0'));
    if (collection > 0)
        path += QStringLiteral("&col%1").arg(collection, 2, 16, QLatin1Char('0'));
    return path;
}

// One path per top-level collection of a node ("&col" only when there are several).
QStringList pathsOfNode(const QString& root, const QString& name) {
    // A missing or unparsable descriptor counts as 0 collections and gives one path without
    // "&col". With several collections they are numbered from 1, matching the index collection - 1
    // that Reopen uses.
    HidrawNodeInfo info;
    if (!HidrawSysfs::ReadNode(root, name, &info))
        return {}; // vanished between listing and reading
    ReportDescriptorParser parser;
    const std::size_t collections = info.haveDescriptor && parser.parse(info.reportDescriptor)
                                        ? parser.collections().size()
                                        : 0;
    if (collections <= 1)
        return {buildPath(root, info, 0)};
    QStringList paths;
    for (std::size_t c = 1; c <= collections; ++c)
        paths.push_back(buildPath(root, info, static_cast<int>(c)));
    return paths;
}

// Says once per node and process why a device cannot be used, with the fix.
void warnPermission(const QString& node) {
    static std::mutex mutex;
    static std::set<QString> warned;
    const std::lock_guard lock(mutex);
    // insert fails for a node already warned about, so repeated open failures of that node stay
    // silent.
    if (!warned.insert(node).second)
        return;
    qWarning("Tivrel cannot open %s: permission denied. Install the udev rule 70-tivrel.rules "
             "(into /lib/udev/rules.d or /etc/udev/rules.d), run \"sudo udevadm control --reload "
             "&& sudo udevadm trigger\" and plug the device in again, or add your user to the "
             "group that owns %s.",
             qPrintable(node), qPrintable(node));
}

// Outcome of Session::wait: Ready for the requested events, Aborted by Close, TimedOut at the
// deadline, Gone on an error or hang-up of the node, Failed when poll itself fails.
enum class WaitResult { Ready, Aborted, TimedOut, Gone, Failed };

// One open handle: the transport, the collection's description, and the abort
// signal. Close marks it aborted for good and drops it; transfers still running
// hold their own reference, see the signal and return.
struct Session {
    std::unique_ptr<HidTransport> transport;
    std::shared_ptr<const HidPreparsedData> preparsed;
    bool writeAccess = false;
    // An eventfd, -1 until Reopen creates it; the destructor closes it only when it exists.
    int abortFd = -1;

    ~Session() {
        if (abortFd >= 0)
            ::close(abortFd);
    }
    // Writes 1 to the eventfd. Nothing ever reads it back, so it stays readable and every later
    // wait on this session returns Aborted at once. The write's result is ignored.
    void abort() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(abortFd, &one, sizeof(one));
    }

    // Polls the abort fd together with the node. The timeout is recomputed from the deadline on
    // each round, rounded up to whole milliseconds, so an EINTR retry keeps only the time that is
    // left; infinite uses -1.
    WaitResult wait(short events, Clock::time_point deadline, bool infinite) const {
        for (;;) {
            int timeout = -1;
            if (!infinite) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
                // The clamp keeps a passed deadline at 0 and a far one inside int.
                timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30));
            }
            pollfd fds[2] = {{abortFd, POLLIN, 0}, {transport->fd(), events, 0}};
            const int n = ::poll(fds, 2, timeout);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return WaitResult::Failed;
            }
            // The abort is checked before readiness, so a Close wins even when data is waiting
            // too.
            if (fds[0].revents)
                return WaitResult::Aborted;
            // With events 0, as Read's pause uses, this never matches: only an abort, an error or
            // the timeout end the wait.
            if (fds[1].revents & events)
                return WaitResult::Ready;
            if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))
                return WaitResult::Gone;
            // When poll reports other bits on the node than the ones requested, the loop polls
            // again.
            if (n == 0)
                return WaitResult::TimedOut;
        }
    }
};

} // namespace

// Builds one item per button capability, covering its usage range, with a usage list sized by
// HidP_MaxUsageListLength for its page, and one item per usage of each value capability: a value
// range 0x30..0x32 gives three items with usage 0x30, 0x31 and 0x32. For each report type the
// button items come first.
std::array<std::vector<HidDataItem>, kHidReportTypeCount>
HidDevice::BuildItemTables(const HidPreparsedData& pd) {
    std::array<std::vector<HidDataItem>, kHidReportTypeCount> tables;
    for (int t = 0; t < kHidReportTypeCount; ++t) {
        const auto type = static_cast<HIDP_REPORT_TYPE>(t);
        auto& items = tables[static_cast<std::size_t>(t)];
        for (const HIDP_BUTTON_CAPS& c : pd.buttonCaps[type]) {
            HidDataItem item;
            item.isButton = 1;
            item.usagePage = c.UsagePage;
            item.reportId = c.ReportID;
            item.usageMin = c.IsRange ? c.Range.UsageMin : c.NotRange.Usage;
            item.usageMax = c.IsRange ? c.Range.UsageMax : c.NotRange.Usage;
            item.usageCapacity = HidP_MaxUsageListLength(type, c.UsagePage, &pd);
            item.usages.assign(item.usageCapacity, 0);
            items.push_back(std::move(item));
        }
        for (const HIDP_VALUE_CAPS& c : pd.valueCaps[type]) {
            const USAGE first = c.IsRange ? c.Range.UsageMin : c.NotRange.Usage;
            const USAGE last = c.IsRange ? c.Range.UsageMax : c.NotRange.Usage;
            for (DWORD u = first; u <= last; ++u) {
                HidDataItem item;
                item.usagePage = c.UsagePage;
                item.reportId = c.ReportID;
                item.usage = static_cast<USAGE>(u);
                items.push_back(std::move(item));
            }
        }
    }
    return tables;
}

struct HidDevice::Private {
    // Path list and its cursor.
    QStringList paths;
    // Index of the next path NextPath returns; Enumerate and FreePaths reset it to 0.
    int cursor = 0;
    // Paths per node connection, so that a scan every 100 ms reads and parses
    // only the nodes that are new since the last one.
    std::map<QString, QStringList> nodePaths;

    // The last open's options and what it found.
    QString path;
    // The access and mode flags Open stores, so that Reopen can open the same path again with
    // them.
    bool readAccess = false;
    bool writeAccess = false;
    bool overlapped = false;
    bool exclusive = false;
    // Caps, attributes and the tables up to buffers are rebuilt by Reopen and emptied by Close.
    HIDP_CAPS caps;
    HIDD_ATTRIBUTES attributes;
    DWORD interfaceNumber = 0;
    DWORD collectionNumber = 0;
    std::shared_ptr<const HidPreparsedData> preparsed;
    std::array<std::vector<HidDataItem>, kHidReportTypeCount> items;
    std::array<std::vector<HIDP_BUTTON_CAPS>, kHidReportTypeCount> buttonCaps;
    std::array<std::vector<HIDP_VALUE_CAPS>, kHidReportTypeCount> valueCaps;
    std::array<std::vector<BYTE>, kHidReportTypeCount> buffers;

    // Guards session, the tables above while they change, busy and lastError.
    mutable std::mutex mutex;
    // Notified each time a transfer ends; the destructor waits on it until busy is 0.
    std::condition_variable idle;
    // Null while the device is closed.
    std::shared_ptr<Session> session;
    // Number of transfers in progress, changed only with the mutex held.
    int busy = 0;
    // Counters behind IsReading and IsWriting; FlushQueue counts as a read.
    std::atomic<int> reading{0};
    std::atomic<int> writing{0};
    // Each Read loads this once when it starts.
    std::atomic<DWORD> foreignPauseMs{0};
    QString lastError;

    void setError(const QString& text) {
        const std::lock_guard lock(mutex);
        lastError = text;
    }
    // Called by Close with the mutex held; a failed Reopen therefore leaves the tables empty.
    void clearTables() {
        preparsed.reset();
        caps = HIDP_CAPS{};
        attributes = HIDD_ATTRIBUTES{};
        for (std::size_t t = 0; t < kHidReportTypeCount; ++t) {
            items[t].clear();
            buttonCaps[t].clear();
            valueCaps[t].clear();
            buffers[t].clear();
        }
    }
};

namespace {

// Marks one transfer in progress for its whole duration.
class TransferScope {
public:
    // The session is copied under the mutex, so a Close that runs meanwhile cannot destroy the
    // transport while this transfer uses it.
    TransferScope(std::mutex& mutex, std::condition_variable& idle, int& busy,
                  std::atomic<int>& flag, const std::shared_ptr<Session>& current)
        : m_mutex(mutex), m_idle(idle), m_busy(busy), m_flag(flag) {
        const std::lock_guard lock(m_mutex);
        m_session = current;
        ++m_busy;
        ++m_flag;
    }
    ~TransferScope() {
        // Dropping the session reference before taking the lock means that, when Close already
        // released it, the session with its transport and eventfd is destroyed outside the mutex.
        m_session.reset();
        const std::lock_guard lock(m_mutex);
        --m_busy;
        --m_flag;
        // Wakes the destructor, which waits for busy to reach 0.
        m_idle.notify_all();
    }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;
    const Session* session() const { return m_session.get(); }

private:
    std::mutex& m_mutex;
    std::condition_variable& m_idle;
    int& m_busy;
    std::atomic<int>& m_flag;
    std::shared_ptr<Session> m_session;
};

QString waitText(WaitResult r) {
    switch (r) {
    case WaitResult::Aborted:
        return QStringLiteral("aborted");
    case WaitResult::TimedOut:
        return QStringLiteral("timed out");
    case WaitResult::Gone:
        return QStringLiteral("device disconnected");
    default:
        return QStringLiteral("wait failed");
    }
}

} // namespace

HidDevice::HidDevice() : d(std::make_unique<Private>()) {}

// Close aborts every transfer in progress; waiting for busy to drop to 0 keeps each
// TransferScope's destructor from using the mutex and counters after Private is freed.
HidDevice::~HidDevice() {
    Close();
    FreePaths();
    std::unique_lock lock(d->mutex);
    d->idle.wait(lock, [this] { return d->busy == 0; });
}

// Read on every call: a non-empty override first, then TIVREL_DEVICE_ROOT, then "/".
QString HidDevice::DeviceRoot() {
    {
        const std::lock_guard lock(g_rootMutex);
        if (!g_rootOverride.isEmpty())
            return g_rootOverride;
    }
    const QString env = qEnvironmentVariable("TIVREL_DEVICE_ROOT");
    return env.isEmpty() ? QStringLiteral("/") : env;
}

void HidDevice::SetDeviceRoot(const QString& root) {
    const std::lock_guard lock(g_rootMutex);
    g_rootOverride = root;
}

// FreePaths first, so a failed listing leaves an empty list. A node whose key is cached reuses its
// paths; others are read and parsed. The cache is rebuilt from the nodes seen, so vanished nodes
// drop out; an empty key is never cached and is read each time; for a repeated key emplace keeps
// the first entry.
bool HidDevice::Enumerate() {
    FreePaths();
    const QString root = DeviceRoot();
    std::vector<QString> names;
    QString error;
    if (!HidrawSysfs::ListNodes(root, &names, &error)) {
        d->setError(error);
        return false;
    }
    QStringList paths;
    std::map<QString, QStringList> seen;
    for (const QString& name : names) {
        const QString key = HidrawSysfs::NodeKey(root, name);
        const auto cached = key.isEmpty() ? d->nodePaths.end() : d->nodePaths.find(key);
        QStringList nodePaths =
            cached != d->nodePaths.end() ? cached->second : pathsOfNode(root, name);
        paths += nodePaths;
        if (!key.isEmpty())
            seen.emplace(key, std::move(nodePaths));
    }
    d->nodePaths = std::move(seen);
    d->paths = std::move(paths);
    d->cursor = 0;
    return true;
}

// Returns an empty string once the list is used up.
QString HidDevice::NextPath() {
    if (d->cursor >= d->paths.size())
        return {};
    return d->paths.at(d->cursor++);
}

void HidDevice::FreePaths() {
    d->paths.clear();
    d->cursor = 0;
}

int HidDevice::PathCount() const {
    return static_cast<int>(d->paths.size());
}

QStringList HidDevice::Paths() const {
    return d->paths;
}

// Only stores the options and path; Reopen does the work, so opening again closes the previous
// session first.
bool HidDevice::Open(const QString& path, bool readAccess, bool writeAccess, bool overlapped,
                     bool exclusive) {
    d->readAccess = readAccess;
    d->writeAccess = writeAccess;
    d->overlapped = overlapped;
    d->exclusive = exclusive;
    d->path = path;
    return Reopen();
}

// Closes first, so every failure below leaves the device closed with lastError set; success clears
// lastError.
bool HidDevice::Reopen() {
    Close();
    const QString root = DeviceRoot();
    const QString node = nodeOfPath(d->path);
    HidrawNodeInfo info;
    if (!HidrawSysfs::ReadNode(root, nodeName(node), &info)) {
        d->setError(QStringLiteral("%1 is not a HID device node").arg(node));
        return false;
    }
    ReportDescriptorParser parser;
    if (!info.haveDescriptor || !parser.parse(info.reportDescriptor)) {
        d->setError(
            QStringLiteral("unreadable report descriptor of %1: %2").arg(node, parser.errorText()));
        return false;
    }
    const DWORD collection = ParseCollectionNumber(d->path);
    // No "&col" gives collection 0 and index 0; "&col02" gives index 1.
    const std::size_t index = collection == 0 ? 0 : collection - 1;
    if (index >= parser.collections().size()) {
        d->setError(QStringLiteral("%1 has no top-level collection %2").arg(node).arg(collection));
        return false;
    }
    int error = 0;
    std::unique_ptr<HidTransport> transport =
        HidTransport::open(node, d->readAccess, d->writeAccess, &error);
    if (!transport) {
        // A permission failure also logs the one-time hint for this node.
        if (error == EACCES || error == EPERM)
            warnPermission(node);
        d->setError(QStringLiteral("cannot open %1: %2")
                        .arg(node, QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    auto session = std::make_shared<Session>();
    // Non-blocking and close-on-exec. On failure the session is dropped with abortFd -1, which
    // also releases the transport it does not hold yet, since transport is still the local
    // unique_ptr.
    session->abortFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (session->abortFd < 0) {
        d->setError(QStringLiteral("cannot create the abort event: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // Shared by the session and Private, so a transfer still running after Close keeps its
    // collection description.
    auto preparsed = std::make_shared<const HidPreparsedData>(parser.collections()[index]);
    session->transport = std::move(transport);
    session->preparsed = preparsed;
    session->writeAccess = d->writeAccess;

    // Tables and session are published together under the mutex, so no one sees a session with
    // tables of another open.
    const std::lock_guard lock(d->mutex);
    d->preparsed = preparsed;
    d->caps = preparsed->caps;
    d->attributes.VendorID = info.vendorId;
    d->attributes.ProductID = info.productId;
    d->attributes.VersionNumber = info.versionNumber;
    // Indexed in the order input, output, feature, the same order as the report type index t; each
    // buffer gets the collection's report length.
    const WORD lengths[kHidReportTypeCount] = {d->caps.InputReportByteLength,
                                               d->caps.OutputReportByteLength,
                                               d->caps.FeatureReportByteLength};
    d->items = BuildItemTables(*preparsed);
    for (std::size_t t = 0; t < kHidReportTypeCount; ++t) {
        d->buffers[t].assign(lengths[t], 0);
        d->buttonCaps[t] = preparsed->buttonCaps[t];
        d->valueCaps[t] = preparsed->valueCaps[t];
    }
    d->interfaceNumber = ParseInterfaceNumber(d->path);
    d->collectionNumber = collection;
    d->session = std::move(session);
    d->lastError.clear();
    return true;
}

void HidDevice::Close() {
    const std::lock_guard lock(d->mutex);
    if (d->session) {
        // A transfer blocked in poll on its own copy of the session sees the abort fd and returns
        // Aborted. When already closed, Close only clears the tables.
        d->session->abort(); // ends a waiting read or write at once
        d->session.reset();
    }
    d->clearTables();
}

bool HidDevice::IsOpen() const {
    const std::lock_guard lock(d->mutex);
    return d->session != nullptr;
}

// Returns 1 with one input report of this collection, or 0 with lastError set; bytesTransferred is
// 0 on every failure.
int HidDevice::Read(BYTE* buffer, DWORD length, DWORD* bytesTransferred, DWORD timeoutMs) {
    if (bytesTransferred)
        *bytesTransferred = 0;
    TransferScope scope(d->mutex, d->idle, d->busy, d->reading, d->session);
    const Session* s = scope.session();
    if (!s) {
        d->setError(QStringLiteral("read on a closed device"));
        return 0;
    }
    if (!buffer || length == 0) {
        d->setError(QStringLiteral("read into an empty buffer"));
        return 0;
    }
    const HidPreparsedData& pd = *s->preparsed;
    // Reports are handed out with the report id in byte 0, also when the device
    // uses none (then byte 0 is 0 and hidraw leaves it out).
    const std::size_t idBytes = pd.usesReportIds ? 0 : 1;
    std::array<BYTE, kMaxReport + 1> report{};
    // The deadline is ignored when the timeout is INFINITE.
    const bool infinite = timeoutMs == INFINITE;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    const auto pause = std::chrono::milliseconds(d->foreignPauseMs.load());
    bool drainFirst = false; // look for more without waiting
    bool foreign = false;    // the last report taken was another collection's
    // After a foreign report with a pause set, the loop first receives again without waiting,
    // draining what is queued; only when that would block does it nap for the pause and then wait
    // for input. With no pause it goes straight back to waiting.
    for (;;) {
        if (!drainFirst) {
            if (foreign && pause.count() > 0) {
                // Only an abort or a lost device ends the pause early.
                const Clock::time_point napEnd = Clock::now() + pause;
                // Capped by the deadline; once the deadline has passed the nap times out at once
                // and the following wait reports the timeout.
                const WaitResult nap =
                    s->wait(0, infinite ? napEnd : std::min(napEnd, deadline), false);
                if (nap != WaitResult::TimedOut) {
                    d->setError(QStringLiteral("read %1").arg(waitText(nap)));
                    return 0;
                }
            }
            foreign = false;
            const WaitResult w = s->wait(POLLIN, deadline, infinite);
            if (w != WaitResult::Ready) {
                d->setError(QStringLiteral("read %1").arg(waitText(w)));
                return 0;
            }
        }
        drainFirst = false;
        std::size_t received = 0;
        const auto r = s->transport->receive(report.data() + idBytes, kMaxReport, &received);
        if (r == HidTransport::Result::WouldBlock)
            continue;
        if (r != HidTransport::Result::Ok) {
            d->setError(QStringLiteral("read failed: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(s->transport->lastErrno()))));
            return 0;
        }
        // Byte 0 holds the report id, or 0 without ids, and decides whether the report belongs to
        // this collection.
        if (!pd.hasReport(HidP_Input, report[0])) {
            // A report of another collection of the same interface.
            foreign = true;
            drainFirst = pause.count() > 0;
            continue;
        }
        // The id byte, when added, counts towards the size the caller's buffer must hold.
        const std::size_t size = received + idBytes;
        if (size > length) {
            d->setError(QStringLiteral("input report of %1 bytes does not fit a %2 byte buffer")
                            .arg(size)
                            .arg(length));
            return 0;
        }
        // Like the HID class driver, hand out the collection's full report length.
        const std::size_t out = std::min<std::size_t>(
            length, std::max<std::size_t>(size, pd.caps.InputReportByteLength));
        std::memcpy(buffer, report.data(), size);
        std::memset(buffer + size, 0, out - size);
        if (bytesTransferred)
            *bytesTransferred = static_cast<DWORD>(out);
        return 1;
    }
}

// A Read already running keeps the pause it loaded when it started.
void HidDevice::SetForeignReportPause(DWORD ms) {
    d->foreignPauseMs = ms;
}

// buffer[0] is the report id; the report is copied into a zeroed report of that id's full length,
// so a shorter buffer is padded with zeros, and bytesTransferred is that full length.
int HidDevice::Write(const BYTE* buffer, DWORD length, DWORD* bytesTransferred, DWORD timeoutMs) {
    if (bytesTransferred)
        *bytesTransferred = 0;
    TransferScope scope(d->mutex, d->idle, d->busy, d->writing, d->session);
    const Session* s = scope.session();
    if (!s) {
        d->setError(QStringLiteral("write on a closed device"));
        return 0;
    }
    if (!s->writeAccess) {
        d->setError(QStringLiteral("write on a device opened without write access"));
        return 0;
    }
    const HidPreparsedData& pd = *s->preparsed;
    // The caller's length is bounded by the collection's longest output report.
    if (!buffer || length == 0 || length > pd.caps.OutputReportByteLength) {
        d->setError(QStringLiteral("output report of %1 bytes for a collection of %2")
                        .arg(length)
                        .arg(pd.caps.OutputReportByteLength));
        return 0;
    }
    const WORD reportLength = pd.reportByteLength(HidP_Output, buffer[0]);
    if (reportLength == 0) {
        d->setError(
            QStringLiteral("report id %1 is no output report of this collection").arg(buffer[0]));
        return 0;
    }
    std::array<BYTE, kMaxReport + 1> report{};
    const std::size_t size = std::min<std::size_t>(reportLength, report.size());
    std::memcpy(report.data(), buffer, std::min<std::size_t>(length, size));
    // Without report ids byte 0 holds id 0 and is left out of what is sent.
    const std::size_t idBytes = pd.usesReportIds ? 0 : 1;
    const bool infinite = timeoutMs == INFINITE;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeoutMs);
    // A device that takes the report at once needs no wait first: one call less per
    // packet, which counts for the live colour stream.
    for (bool waitFirst = false;; waitFirst = true) {
        if (waitFirst) {
            const WaitResult w = s->wait(POLLOUT, deadline, infinite);
            if (w != WaitResult::Ready) {
                d->setError(QStringLiteral("write %1").arg(waitText(w)));
                return 0;
            }
        }
        const auto r = s->transport->send(report.data() + idBytes, size - idBytes);
        if (r == HidTransport::Result::WouldBlock)
            continue;
        if (r != HidTransport::Result::Ok) {
            d->setError(QStringLiteral("write failed: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(s->transport->lastErrno()))));
            return 0;
        }
        if (bytesTransferred)
            *bytesTransferred = reportLength;
        return 1;
    }
}

// Receives and discards reports until the transport reports WouldBlock, or kFlushLimit of them;
// false when closed or on a receive error.
bool HidDevice::FlushQueue() {
    TransferScope scope(d->mutex, d->idle, d->busy, d->reading, d->session);
    const Session* s = scope.session();
    if (!s)
        return false;
    std::array<BYTE, kMaxReport> scratch{};
    for (int i = 0; i < kFlushLimit; ++i) {
        std::size_t received = 0;
        const auto r = s->transport->receive(scratch.data(), scratch.size(), &received);
        if (r == HidTransport::Result::WouldBlock)
            return true;
        if (r != HidTransport::Result::Ok)
            return false;
    }
    return true;
}

bool HidDevice::SetOutputReport(const BYTE* report, DWORD length) {
    return Write(report, length, nullptr, kSetOutputReportTimeoutMs) == 1;
}

bool HidDevice::UnpackReport(const BYTE* report, DWORD length, HIDP_REPORT_TYPE type,
                             HidDataItem* items, DWORD itemCount, PHIDP_PREPARSED_DATA preparsed) {
    // Matches items by the report id in byte 0; a report that matches no item still returns true.
    if (!report || length == 0 || !preparsed || (!items && itemCount != 0))
        return false;
    const DWORD reportId = report[0];
    for (DWORD i = 0; i < itemCount; ++i) {
        HidDataItem& item = items[i];
        if (item.reportId != reportId)
            continue;
        if (item.isButton) {
            DWORD count = item.usageCapacity;
            // The resize puts back the full capacity in case the vector was shrunk, since the
            // usages are written into it.
            item.usages.resize(item.usageCapacity);
            item.status = HidP_GetUsages(type, item.usagePage, 0, item.usages.data(), &count,
                                         preparsed, report, length);
            // Keep the usages of this item's range, packed, then a 0 end mark.
            DWORD kept = 0;
            // Keeps only usages inside the item's range, packed at the front, the rest zeroed:
            // range 1..8 and returned usages {3, 12, 5} give {3, 5, 0, ...}.
            const DWORD filled = std::min(count, item.usageCapacity);
            for (DWORD k = 0; k < filled; ++k) {
                const USAGE u = item.usages[k];
                if (u >= item.usageMin && u <= item.usageMax)
                    item.usages[kept++] = u;
            }
            if (kept < item.usageCapacity)
                std::fill(item.usages.begin() + kept, item.usages.end(), USAGE{0});
        } else {
            item.status = HidP_GetUsageValue(type, item.usagePage, 0, item.usage, &item.value,
                                             preparsed, report, length);
            // A failed raw value read returns false at once, so later items keep their earlier
            // contents; a failed scaled read only leaves its status in the item.
            if (item.status != HIDP_STATUS_SUCCESS)
                return false;
            item.status = HidP_GetScaledUsageValue(type, item.usagePage, 0, item.usage,
                                                   &item.scaledValue, preparsed, report, length);
        }
        // Set for every matched item, also when a button item's status shows failure.
        item.isSet = 1;
    }
    return true;
}

bool HidDevice::UnpackReport(const BYTE* report, DWORD length, HIDP_REPORT_TYPE type) {
    // Rejects types outside input..feature before they index the tables. While closed, preparsed
    // is null and the other overload returns false.
    if (type < HidP_Input || type > HidP_Feature)
        return false;
    const std::lock_guard lock(d->mutex);
    auto& items = d->items[type];
    return UnpackReport(report, length, type, items.data(), static_cast<DWORD>(items.size()),
                        d->preparsed.get());
}

// These accessors return references into Private without taking the mutex; their contents change
// on Reopen and are emptied by Close.
const QString& HidDevice::DevicePath() const {
    return d->path;
}
const HIDP_CAPS& HidDevice::Caps() const {
    return d->caps;
}
const HIDD_ATTRIBUTES& HidDevice::Attributes() const {
    return d->attributes;
}
DWORD HidDevice::InterfaceNumber() const {
    return d->interfaceNumber;
}
DWORD HidDevice::CollectionNumber() const {
    return d->collectionNumber;
}
PHIDP_PREPARSED_DATA HidDevice::PreparsedData() const {
    return d->preparsed.get();
}

std::vector<HidDataItem>& HidDevice::DataItems(HIDP_REPORT_TYPE type) {
    return d->items[type];
}

const std::vector<HIDP_BUTTON_CAPS>& HidDevice::ButtonCaps(HIDP_REPORT_TYPE type) const {
    return d->buttonCaps[type];
}

const std::vector<HIDP_VALUE_CAPS>& HidDevice::ValueCaps(HIDP_REPORT_TYPE type) const {
    return d->valueCaps[type];
}

std::vector<BYTE>& HidDevice::ReportBuffer(HIDP_REPORT_TYPE type) {
    return d->buffers[type];
}

// True while any read or flush holds a TransferScope.
bool HidDevice::IsReading() const {
    return d->reading.load() > 0;
}
bool HidDevice::IsWriting() const {
    return d->writing.load() > 0;
}

QString HidDevice::LastError() const {
    const std::lock_guard lock(d->mutex);
    return d->lastError;
}

// Fields missing from the path read as 0; vendor and product are cut to WORD.
HidPathInfo HidDevice::ParsePath(const QString& path) {
    HidPathInfo info;
    info.vendorId = static_cast<WORD>(hexAfter(path, QLatin1String("vid_")));
    info.productId = static_cast<WORD>(hexAfter(path, QLatin1String("pid_")));
    info.interfaceNumber = ParseInterfaceNumber(path);
    info.collectionNumber = ParseCollectionNumber(path);
    return info;
}

DWORD HidDevice::ParseInterfaceNumber(const QString& path) {
    return hexAfter(path, QLatin1String("&mi_"));
}

DWORD HidDevice::ParseCollectionNumber(const QString& path) {
    return hexAfter(path, QLatin1String("&col"));
}

// True when the node part of the path exists, whether or not it is still the same device.
bool HidDevice::PathPresent(const QString& path) {
    struct stat st {};
    return ::stat(nodeOfPath(path).toLocal8Bit().constData(), &st) == 0;
}
