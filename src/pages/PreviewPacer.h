#pragma once

// Animates the lighting preview of a device page: it counts ticks and, when the
// current effect's threshold for its speed is reached, has the family draw one frame
// into the engine's colour records. The page paints them on the user-interface
// thread; this thread touches nothing else.

#include "device/CommandChannel.h"
#include "lighting/LightEffectEngine.h"
#include "lighting/PreviewFrames.h"
#include "pages/WorkerThread.h"

#include <functional>

class PreviewThread {
public:
    static constexpr DWORD kStopWaitMs = 1000;
    using TickFunction = std::function<DWORD()>;

    // stopText (UTF-8) is the debug line the thread writes when it ends.
    PreviewThread(tivrel::CommandChannel& channel, LightEffectEngine& engine,
                  IPreviewFrames& frames, const char* stopText = "MS灯光线程设定退出");
    ~PreviewThread();
    PreviewThread(const PreviewThread&) = delete;
    PreviewThread& operator=(const PreviewThread&) = delete;

    void SetTickFunction(TickFunction tick);

    // Stops a running preview, then starts a new one.
    bool Start();
    ThreadWaitResult Stop();
    bool IsRunning() const { return m_worker.IsStarted() && !m_worker.IsFinished(); }

private:
    void Run(const StopEvent& stop);
    // Rests until the picture may be seen again (or the longest rest passed); true
    // when the stop event is set.
    bool Rest(const StopEvent& stop);

    tivrel::CommandChannel& m_channel;
    LightEffectEngine& m_engine;
    IPreviewFrames& m_frames;
    TickFunction m_tick;
    const char* m_stopText;
    WorkerThread m_worker;
    StopEvent m_shown; // set when the engine says the picture may be seen again
};
