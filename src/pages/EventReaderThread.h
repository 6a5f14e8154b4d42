#pragma once

// Reads a device's unsolicited event reports on one event interface (cable or
// receiver) and hands what each code asks for to the user-interface thread. The
// family's rules say which codes matter; the thread itself touches nothing but its
// interface.

#include "device/DeviceCatalog.h"
#include "device/HidDevice.h"
#include "pages/IUiPoster.h"
#include "pages/WorkerThread.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class EventReaderThread {
public:
    static constexpr DWORD kStopWaitMs = 500;

    // What a code asks for: the family's action bits and a debug line (may be null).
    struct Rule {
        const char* debugText = nullptr;
        unsigned actions = 0;
    };
    // The rule of a code; none for codes the family ignores. Called on the reader.
    using RuleLookup = std::function<std::optional<Rule>(WORD code)>;
    // Runs on the user-interface thread with the code and its action bits.
    using EventHandler = std::function<void(WORD code, unsigned actions)>;

    // device is the event interface of kind; it must outlive this object. stopText is
    // the debug line written when the reader ends.
    EventReaderThread(DeviceKind kind, HidDevice& device, IUiPoster& poster, RuleLookup rules,
                      EventHandler handler, const char* stopText);
    ~EventReaderThread();
    EventReaderThread(const EventReaderThread&) = delete;
    EventReaderThread& operator=(const EventReaderThread&) = delete;

    // Stops a running reader, (re)opens the interface at path and, when that worked,
    // starts the reader.
    bool Open(const QString& path);
    // Stops the reader (aborting its read), clears the open flag and closes the
    // interface. The result of the stop, NoStopEvent when nothing ran.
    ThreadWaitResult Close();

    DeviceKind Kind() const { return m_kind; }
    bool IsOpen() const { return m_open.load(); }
    bool IsRunning() const { return m_worker.IsStarted() && !m_worker.IsFinished(); }

    // The code of an input report: the first usage of the report's first input item.
    static WORD EventCodeOf(HidDevice& device, const BYTE* report, DWORD length);

private:
    void Run(const StopEvent& stop);
    void AbortRead();

    const DeviceKind m_kind;
    HidDevice& m_device;
    IUiPoster& m_poster;
    RuleLookup m_rules;
    EventHandler m_handler;
    const char* m_stopText;
    std::atomic<bool> m_open{false};
    // Held while a report is unpacked and while the interface is closed, so a close
    // from the stopping thread never pulls the report tables from under the reader.
    std::mutex m_deviceMutex;
    DWORD m_reportLength = 0;
    WorkerThread m_worker;
};
