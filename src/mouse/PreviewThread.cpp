#include "mouse/PreviewThread.h"

#include "platform/DebugLog.h"

#include <chrono>

using tivrel::CH_OK;
using tivrel::CommandChannel;

namespace {

constexpr std::chrono::milliseconds kPassWait{1};
constexpr std::chrono::milliseconds kClosedWait{100};
constexpr DWORD kTickMs = 1;

DWORD SteadyTick() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
}

} // namespace

PreviewThread::PreviewThread(CommandChannel& channel, LightEffectEngine& engine,
                             MousePreviewEffects& effects)
    : m_channel(channel), m_engine(engine), m_effects(effects), m_tick(SteadyTick) {}

PreviewThread::~PreviewThread() {
    Stop();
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
    DWORD last = m_tick();
    int ticks = 0;
    for (;;) {
        if (stop.wait(static_cast<DWORD>(kPassWait.count())))
            break;
        if (!m_channel.IsOpen()) {
            if (stop.wait(static_cast<DWORD>(kClosedWait.count())))
                break;
            continue;
        }
        if (m_channel.IsPreviewPaused())
            continue;
        const DWORD now = m_tick();
        bool counted = false;
        if (now - last > kTickMs) {
            last = now;
            ++ticks;
            counted = true;
        }
        const LightParams params = m_engine.GetLightParams();
        const MousePreviewEffects::EffectRow row = MousePreviewEffects::RowOf(params.mode);
        if (row.thresholdRow < 0) {
            m_effects.StepCustom(now, counted);
            continue;
        }
        if (ticks >= MousePreviewEffects::FrameThreshold(row.thresholdRow, params.speed)) {
            ticks = 0;
            m_effects.Draw(params.mode, params);
        }
    }
    TIVREL_DEBUG(QStringLiteral("MS灯光线程设定退出"));
}
