#include "pages/PreviewPacer.h"

#include "platform/DebugLog.h"
#include "platform/SteadyTick.h"

using tivrel::CommandChannel;

PreviewPacer::PreviewPacer(CommandChannel& channel, LightEffectEngine& engine,
                           IPreviewFrames& frames, const char* stopText)
    : m_channel(channel), m_engine(engine), m_frames(frames), m_tick(tivrel::SteadyTickMs),
      m_stopText(stopText) {}

PreviewPacer::~PreviewPacer() = default;

void PreviewPacer::SetTickFunction(TickFunction tick) {
    if (tick)
        m_tick = std::move(tick);
}

void PreviewPacer::Start() {
    m_running = true;
    Rest(m_tick());
}

void PreviewPacer::Stop() {
    if (!m_running)
        return;
    m_running = false;
    TIVREL_DEBUG(QString::fromUtf8(m_stopText));
}

void PreviewPacer::Rest(DWORD now) {
    m_last = now;
    m_ticks = 0;
}

bool PreviewPacer::Advance() {
    if (!m_running)
        return false;
    const DWORD now = m_tick();
    const bool seen = m_engine.LightPreview() && m_engine.PictureShown();
    if (!m_channel.IsOpen() || m_channel.IsPreviewPaused() || (!seen && !m_frames.RunsUnseen())) {
        Rest(now);
        return false;
    }
    const DWORD elapsed = now - m_last;
    if (elapsed > kLongestCatchUpMs) {
        Rest(now);
        return false;
    }
    const int counted = static_cast<int>(elapsed / kMsPerTick);
    if (counted == 0)
        return false;
    const DWORD first = m_last;
    // The part of a tick left over counts towards the next call.
    m_last += static_cast<DWORD>(counted) * kMsPerTick;
    const int threshold = m_frames.FrameThreshold();
    if (threshold < 0) {
        // Custom stepping counts every tick, each at its own time.
        for (int i = 1; i <= counted; ++i)
            m_frames.StepCustom(first + static_cast<DWORD>(i) * kMsPerTick, true);
        m_frames.EveryPass(now, counted);
        return true;
    }
    // The frames that fell due are drawn in a row and painted once: the effect keeps
    // its pace whatever the timer's. Threshold 0 steps once a millisecond.
    int frames = 0;
    if (threshold == 0) {
        frames = counted * static_cast<int>(kMsPerTick);
        m_ticks = 0;
    } else {
        m_ticks += counted;
        frames = m_ticks / threshold;
        m_ticks -= frames * threshold;
    }
    for (int i = 0; i < frames; ++i)
        m_frames.DrawFrame();
    m_frames.EveryPass(now, counted);
    return true;
}
