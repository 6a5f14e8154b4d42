#pragma once

// Reads the mouse's unsolicited event reports on one event interface (cable or
// receiver) and hands what each code asks for to the user-interface thread. The
// thread itself touches nothing but its interface.

#include "device/DeviceCatalog.h"
#include "device/HidDevice.h"
#include "pages/IUiPoster.h"
#include "pages/WorkerThread.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class EventReaderThread {
public:
    static constexpr DWORD kStopWaitMs = 500;

    // Runs on the user-interface thread with the code and its MouseEventAction bits.
    using EventHandler = std::function<void(WORD code, unsigned actions)>;

    // device is the event interface of kind (2 cable, 6 receiver); it must outlive
    // this object.
    EventReaderThread(DeviceKind kind, HidDevice& device, IUiPoster& poster, EventHandler handler);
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
    EventHandler m_handler;
    std::atomic<bool> m_open{false};
    // Held while a report is unpacked and while the interface is closed, so a close
    // from the stopping thread never pulls the report tables from under the reader.
    std::mutex m_deviceMutex;
    DWORD m_reportLength = 0;
    WorkerThread m_worker;
};
