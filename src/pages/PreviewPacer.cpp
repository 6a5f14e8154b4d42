#include "pages/PreviewThread.h"

#include "platform/DebugLog.h"
#include "platform/SteadyTick.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <poll.h>

using tivrel::CH_OK;
using tivrel::CommandChannel;

namespace {

constexpr DWORD kPassWait = 1;
constexpr DWORD kClosedWait = 100;
// While nobody sees the picture the thread sleeps until it is shown again; this only
// bounds the sleep should a change of the shown state come without the engine's word.
constexpr int kLongestRestMs = 5000;
constexpr DWORD kTickMs = 1;
constexpr DWORD kMsPerCount = 2;
constexpr DWORD kMinFrameWait = 16;
constexpr int kMaxFramesAtOnce = 32;

} // namespace

PreviewThread::PreviewThread(CommandChannel& channel, LightEffectEngine& engine,
                             IPreviewFrames& frames, const char* stopText)
    : m_channel(channel), m_engine(engine), m_frames(frames), m_tick(tivrel::SteadyTickMs),
      m_stopText(stopText) {
    m_engine.SetShownListener([this] { m_shown.set(); });
}

PreviewThread::~PreviewThread() {
    Stop();
    m_engine.SetShownListener(nullptr);
}

void PreviewThread::SetTickFunction(TickFunction tick) {
    if (tick)
        m_tick = std::move(tick);
}

bool PreviewThread::Start() {
    Stop();
    return m_worker.Start([this](const StopEvent& stop) { Run(stop); });
}

ThreadWaitResult PreviewThread::Stop() {
    return StopThreadAndWait(m_worker, kStopWaitMs);
}

void PreviewThread::Run(const StopEvent& stop) {
    tivrel::NameThisThread("tivrel-light");
    DWORD last = m_tick();
    int ticks = 0;
    DWORD waitMs = kPassWait;
    for (;;) {
        if (stop.wait(waitMs))
            break;
        waitMs = kPassWait;
        if (!m_channel.IsOpen()) {
            if (stop.wait(kClosedWait))
                break;
            continue;
        }
        if (m_channel.IsPreviewPaused())
            continue;
        // Nobody sees the picture while the window is in the tray or another page is shown.
        if ((!m_engine.LightPreview() || !m_engine.PictureShown()) && !m_frames.RunsUnseen()) {
            if (Rest(stop))
                break;
            // The time at rest is not made up for: the effect goes on from here.
            last = m_tick();
            ticks = 0;
            continue;
        }
        const DWORD now = m_tick();
        int counted = 0;
        if (now - last > kTickMs) {
            // Passes of 1 ms waits count once per 2 ms; a longer sleep counts the
            // passes it stood for, so effects keep their pace with fewer wake-ups.
            counted = std::max(1, static_cast<int>((now - last) / kMsPerCount));
            ticks += counted;
            last = now;
        }
        const int threshold = m_frames.FrameThreshold();
        if (threshold < 0) {
            m_frames.StepCustom(now, counted > 0);
            m_frames.EveryPass(now, counted);
            waitMs = kMsPerCount;
            continue;
        }
        if (ticks >= threshold) {
            // After a longer sleep, the frames that fell due are drawn in a row: the
            // effect keeps its pace, and the picture shows at most 30 frames a second.
            // Threshold 0 steps on every pass, one per kTickMs.
            const int due = threshold == 0 ? counted * static_cast<int>(kMsPerCount / kTickMs)
                                           : ticks / threshold;
            const int frames = std::min(due, kMaxFramesAtOnce);
            // The rest of the ticks counts towards the next frame; a backlog too long
            // to draw is dropped.
            ticks = threshold == 0 || due > kMaxFramesAtOnce ? 0 : ticks - frames * threshold;
            for (int i = 0; i < frames; ++i)
                m_frames.DrawFrame();
        }
        m_frames.EveryPass(now, counted);
        // Sleep until the next frame is due, but not less than a picture frame (the
        // stop event still ends the wait at once).
        waitMs = static_cast<DWORD>(std::max(static_cast<int>(kMinFrameWait),
                                             (threshold - ticks) * static_cast<int>(kMsPerCount)));
    }
    TIVREL_DEBUG(QString::fromUtf8(m_stopText));
}

bool PreviewThread::Rest(const StopEvent& stop) {
    m_shown.reset();
    // Shown between the look and the reset: the event missed it.
    if (m_engine.LightPreview() && m_engine.PictureShown())
        return stop.isSet();
    if (stop.fd() < 0 || m_shown.fd() < 0)
        return stop.wait(kLongestRestMs / 20);
    pollfd fds[2] = {{stop.fd(), POLLIN, 0}, {m_shown.fd(), POLLIN, 0}};
    ::poll(fds, 2, kLongestRestMs);
    return stop.isSet();
}
