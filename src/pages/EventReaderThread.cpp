#include "pages/EventReaderThread.h"

#include "platform/DebugLog.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
constexpr std::chrono::milliseconds kPollWait{1};
// The event collection shares its interface with the command collection, so every
// command reply wakes the reader too. While replies stream in (a lighting stream
// sends hundreds a second) it takes them in batches; an event waits at most this.
constexpr DWORD kForeignReportPauseMs = 10;
constexpr DWORD kMinReportBuffer = 64;
} // namespace

EventReaderThread::EventReaderThread(DeviceKind kind, HidDevice& device, IUiPoster& poster,
                                     RuleLookup rules, EventHandler handler, const char* stopText)
    : m_kind(kind), m_device(device), m_poster(poster), m_rules(std::move(rules)),
      m_handler(std::move(handler)), m_stopText(stopText) {}

EventReaderThread::~EventReaderThread() {
    Close();
}

bool EventReaderThread::Open(const QString& path) {
    if (m_worker.IsStarted())
        StopThreadAndWait(m_worker, kStopWaitMs);
    {
        const std::lock_guard lock(m_deviceMutex);
        m_open = false;
        m_device.Close();
        m_device.SetForeignReportPause(kForeignReportPauseMs);
        if (!m_device.Open(path, true, true, true, false))
            return false;
        m_reportLength = std::max<DWORD>(m_device.Caps().InputReportByteLength, kMinReportBuffer);
        m_open = true;
    }
    return m_worker.Start([this](const StopEvent& stop) { Run(stop); }, [this] { AbortRead(); });
}

ThreadWaitResult EventReaderThread::Close() {
    const ThreadWaitResult result = StopThreadAndWait(m_worker, kStopWaitMs);
    const std::lock_guard lock(m_deviceMutex);
    m_open = false;
    m_device.Close();
    return result;
}

void EventReaderThread::AbortRead() {
    // Closing the interface ends the reader's blocked read at once.
    const std::lock_guard lock(m_deviceMutex);
    m_open = false;
    m_device.Close();
}

WORD EventReaderThread::EventCodeOf(HidDevice& device, const BYTE* report, DWORD length) {
    if (!device.UnpackReport(report, length, HidP_Input))
        return 0;
    for (const HidDataItem& item : device.DataItems(HidP_Input)) {
        if (item.reportId != report[0])
            continue;
        if (item.isButton)
            return item.usages.empty() ? 0 : item.usages.front();
        return static_cast<WORD>(item.value);
    }
    return 0;
}

void EventReaderThread::Run(const StopEvent& stop) {
    tivrel::NameThisThread("tivrel-events");
    std::vector<BYTE> report(m_reportLength);
    for (;;) {
        if (stop.wait(static_cast<DWORD>(kPollWait.count()))) {
            TIVREL_DEBUG(QString::fromUtf8(m_stopText));
            return;
        }
        if (!m_open.load())
            continue;
        DWORD got = 0;
        if (m_device.Read(report.data(), static_cast<DWORD>(report.size()), &got, INFINITE) != 1)
            continue;
        WORD code = 0;
        {
            const std::lock_guard lock(m_deviceMutex);
            if (stop.isSet() || !m_open.load())
                continue;
            code = EventCodeOf(m_device, report.data(), got);
        }
        TIVREL_DEBUG(QStringLiteral("接收到自动添加设备的同步信息要求  TEST"));
        const std::optional<Rule> rule = m_rules ? m_rules(code) : std::nullopt;
        if (!rule)
            continue;
        if (rule->debugText)
            TIVREL_DEBUG(QString::fromUtf8(rule->debugText));
        if (m_handler)
            m_poster.Post(
                [handler = m_handler, code, actions = rule->actions] { handler(code, actions); });
    }
}
