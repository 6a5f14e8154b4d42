#pragma once

// Paces the lighting preview of a device page. The page's frame timer (on the
// user-interface thread, running only while the picture can be seen or the device
// takes frames) calls Advance; each call counts the 2 ms ticks that passed since the
// last one and has the family draw the frames the current effect's threshold made
// due into the engine's colour records. One timer, no thread of its own: a frame
// costs no wake-up and no hand-over between threads.

#include "device/CommandChannel.h"
#include "lighting/LightEffectEngine.h"
#include "lighting/PreviewFrames.h"

#include <functional>

class PreviewPacer {
public:
    static constexpr DWORD kMsPerTick = 2;
    // A longer gap (the picture was hidden, the timer rested) is not made up for: the
    // effect goes on from where it stood.
    static constexpr DWORD kLongestCatchUpMs = 250;
    using TickFunction = std::function<DWORD()>;

    // stopText (UTF-8) is the debug line written when a running preview stops.
    PreviewPacer(tivrel::CommandChannel& channel, LightEffectEngine& engine, IPreviewFrames& frames,
                 const char* stopText = "MS灯光线程设定退出");
    ~PreviewPacer();
    PreviewPacer(const PreviewPacer&) = delete;
    PreviewPacer& operator=(const PreviewPacer&) = delete;

    void SetTickFunction(TickFunction tick);

    // Starts counting from now (a running preview starts over).
    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }

    // Draws what fell due since the last call; true when anything was drawn.
    bool Advance();

private:
    void Rest(DWORD now);

    tivrel::CommandChannel& m_channel;
    LightEffectEngine& m_engine;
    IPreviewFrames& m_frames;
    TickFunction m_tick;
    const char* m_stopText;
    bool m_running = false;
    DWORD m_last = 0; // time of the last counted tick
    int m_ticks = 0;  // counted towards the next frame
};
