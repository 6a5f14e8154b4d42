// What the command channel costs against the simulated mouse.
//  - BM_Exchange / BM_BareExchange: one CMD_READ_STATUS per path through the channel and
//    on the bare interface (the channel's own share), the mouse answering at once or late.
//  - BM_ArrivalRead, BM_ReportRate, BM_ProfileWrite, BM_SliderDrag: what the mouse page
//    does, through its MouseProtocol on a device worker, with every reply 1 ms late:
//    the read when the mouse arrives, a report-rate click, a whole profile write and a
//    DPI slider dragged through 50 values (one per 16 ms; timed from the release).
// The time of an operation runs from the page's call until its result is applied on the
// calling thread, as the user sees it. Its counters, per operation:
//   packets      command packets the simulated mouse received (its traffic counts)
//   floor_ms     the reply latency the simulator applied to them, once per reply
//   pause_ms     the pauses the channel slept because the mouse asks for them
//   settle_ms    how long the page lets a change settle before it sends it
//   overhead_ms  time - floor - pauses - settling; overhead_pct of the floor
// Of the overhead:
//   sim_late_ms  the simulator's timers holding a reply longer than the latency (not
//                the program's)
//   page_ms      the page's thread: its call and applying the result (profile saves)
//   exchange_pct the rest (channel, transport, worker hand-off) in % of the floor

#include "device/CommandChannel.h"
#include "macro/MacroStore.h"
#include "mouse/IMousePageView.h"
#include "mouse/MouseProtocol.h"
#include "pages/DeviceWorker.h"
#include "pages/IUiPoster.h"
#include "profile/CMouseProfiledata.h"
#include "sim/Simulator.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace tivrel;
using Clock = std::chrono::steady_clock;

constexpr int kLatencyMs = 1;
constexpr int kDragSteps = 50;
constexpr int kDragStepMs = 16;
// Two macros of 124 and 125 events: an image of exactly 1 KiB.
constexpr int kMacroEvents[] = {124, 125};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the simulated mouse counted since its counts were last cleared.
struct Traffic {
    double packets = 0;
    double answered = 0;
    double delayMs = 0;
    double heldMs = 0;

    static Traffic Parse(const std::string& line) {
        Traffic t;
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string name = word.substr(0, eq);
            const double value = std::stod(word.substr(eq + 1));
            if (name == "packets")
                t.packets = value;
            else if (name == "answered")
                t.answered = value;
            else if (name == "delay_ms")
                t.delayMs = value;
            else if (name == "held_us")
                t.heldMs = value / 1000.0;
        }
        return t;
    }
    Traffic& operator+=(const Traffic& o) {
        packets += o.packets;
        answered += o.answered;
        delayMs += o.delayMs;
        heldMs += o.heldMs;
        return *this;
    }
    Traffic operator-(const Traffic& o) const {
        return {packets - o.packets, answered - o.answered, delayMs - o.delayMs, heldMs - o.heldMs};
    }
};

// The bench's thread stands in for the window's: it runs what the worker posts back.
class QueuePoster : public IUiPoster {
public:
    void Post(std::function<void()> task) override {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    void Drain() {
        for (;;) {
            std::function<void()> task;
            {
                const std::lock_guard lock(mutex_);
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

class StatusView : public IMousePageView {
public:
    void ShowStatus(const char* key) override {
        failed = failed || std::string(key).find("failed") != std::string::npos;
    }
    void MacroWriteFailed() override { failed = true; }
    bool failed = false;
};

class MouseRig {
public:
    explicit MouseRig(bool receiver) {
        if (!dir_.isValid() || !sim_.start(dir_.path().toStdString()))
            return;
        HidDevice::SetDeviceRoot(dir_.path());
        if (sim_.command(std::string("plug mouse ") + (receiver ? "receiver" : "cable")) != "ok")
            return;
        HidDevice probe;
        probe.Enumerate();
        for (const QString& path : probe.Paths()) {
            if (!path.contains(QStringLiteral("&mi_01&col04")))
                continue;
            HidDevice& device = receiver ? channel.ReceiverInterface() : channel.CableInterface();
            ok_ = device.Open(path, true, true, true, false);
        }
        channel.SetOpen(ok_);
        channel.SelectInterface(receiver ? 2 : 1);
    }
    ~MouseRig() {
        channel.SetOpen(false);
        channel.CableInterface().Close();
        channel.ReceiverInterface().Close();
        sim_.stop();
        HidDevice::SetDeviceRoot(QString());
    }
    bool ok() const { return ok_; }
    std::string Command(const std::string& line) { return sim_.command(line); }
    QString Folder() const { return dir_.path(); }

    CommandChannel channel;

private:
    QTemporaryDir dir_;
    sim::Simulator sim_;
    bool ok_ = false;
};

// The mouse page's protocol on its own device worker, with the pauses it sleeps timed.
class PageRig {
public:
    explicit PageRig(bool receiver)
        : mouse(receiver), protocol(mouse.channel, profile, engine, view),
          worker([this] { mouse.channel.Shutdown(); }, "bench-device") {
        mouse.channel.SetSleepFunction([this](DWORD ms) {
            const auto start = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            pausedUs +=
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        });
        ok_ = mouse.ok() && LoadProfile() && AddMacros();
        protocol.Exchanger().Attach(&worker, &poster);
        // The first read brings the key table the writes need.
        ok_ = ok_ && Run([this] { protocol.ReadDeviceState({}); }) && protocol.HasKeyTable() &&
              BindMacros();
    }
    ~PageRig() { worker.Stop(); }

    bool ok() const { return ok_; }

    // Runs what the page does on its thread, then waits until the worker is done and
    // its results are applied. False when the worker did not finish.
    bool Run(const std::function<void()>& pageCall) {
        auto start = Clock::now();
        pageCall();
        pageUs +=
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (!worker.WaitIdle(60000))
            return false;
        start = Clock::now();
        poster.Drain();
        pageUs +=
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        return true;
    }
    double TakePageMs() { return static_cast<double>(std::exchange(pageUs, 0)) / 1000.0; }

    Traffic TakeTraffic() {
        const Traffic t = Traffic::Parse(mouse.Command("traffic mouse"));
        mouse.Command("traffic mouse clear");
        return t;
    }
    double TakePausedMs() { return static_cast<double>(pausedUs.exchange(0)) / 1000.0; }

    MouseRig mouse;
    CMouseProfiledata profile;
    LightEffectEngine engine;
    StatusView view;
    QueuePoster poster;
    MouseProtocol protocol;
    DeviceWorker worker;
    std::atomic<long long> pausedUs{0};
    long long pageUs = 0; // on the page's thread: the call and applying its result

private:
    bool LoadProfile() {
        const QString folder = mouse.Folder() + QStringLiteral("/data/");
        QDir().mkpath(folder);
        profile.SetDefaultProfilePath(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/mouse.Json"));
        if (!profile.SetProfileFile(folder, QStringLiteral("p1")) ||
            profile.LoadSection(profile.GetProfilePath()).isNull())
            return false;
        protocol.SetDataFolder(folder);
        protocol.SetProfileLoaded(true);
        protocol.SetModeCodes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11});
        protocol.TakeProfileRecords();
        return true;
    }

    bool AddMacros() {
        MacroStore store(protocol.DataFolder());
        for (const int count : kMacroEvents) {
            QList<MacroEvent> events;
            for (int i = 0; i < count; ++i) {
                MacroEvent e;
                e.down = i % 2 == 0;
                e.type = static_cast<int>(MacroEventType::Key);
                e.button = 4;
                e.delay = 10;
                events.append(e);
            }
            const QString guid = store.AppendEntry(store.NewName());
            if (guid.isEmpty() ||
                store.SaveMacro(guid, QStringLiteral("m"), events) != MacroStore::SaveStatus::Saved)
                return false;
        }
        return true;
    }

    // Two mapped side buttons play the macros, so a profile write carries their image.
    bool BindMacros() {
        std::vector<KeyListEntry> keys = protocol.KeyList();
        BYTE slot = 0;
        for (std::size_t b = 1; b < keys.size() && slot < std::size(kMacroEvents); ++b) {
            if (!protocol.KeyMap().IsMapped(static_cast<int>(b)))
                continue;
            keys[b].current.type = 0x70;
            keys[b].current.p1 = slot++;
        }
        protocol.SetKeyList(keys);
        profile.SetKeyList(keys);
        return protocol.ListUsedMacros().size() == static_cast<qsizetype>(std::size(kMacroEvents));
    }

    bool ok_ = false;
};

// Sums of one benchmark's iterations, turned into the counters above.
struct Tally {
    double wallMs = 0;
    double pauseMs = 0;
    double settleMs = 0;
    double pageMs = 0;
    Traffic traffic;

    void Report(benchmark::State& state) const {
        const double n =
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const double floorMs = traffic.delayMs / n;
        const double overheadMs = (wallMs - traffic.delayMs - pauseMs - settleMs) / n;
        state.counters["packets"] = traffic.packets / n;
        state.counters["floor_ms"] = floorMs;
        state.counters["pause_ms"] = pauseMs / n;
        if (settleMs > 0)
            state.counters["settle_ms"] = settleMs / n;
        state.counters["overhead_ms"] = overheadMs;
        if (floorMs > 0)
            state.counters["overhead_pct"] = 100.0 * overheadMs / floorMs;
        const double lateMs = (traffic.heldMs - traffic.delayMs) / n;
        state.counters["sim_late_ms"] = lateMs;
        state.counters["page_ms"] = pageMs / n;
        if (floorMs > 0)
            state.counters["exchange_pct"] = 100.0 * (overheadMs - lateMs - pageMs / n) / floorMs;
    }
};

// Every reply late by the benchmark's latency, the counters from zero.
bool StartCounting(benchmark::State& state, PageRig& rig) {
    if (!rig.ok() ||
        rig.mouse.Command("fault mouse latency " + std::to_string(kLatencyMs)) != "ok") {
        state.SkipWithError("simulated mouse not reachable");
        return false;
    }
    rig.TakeTraffic();
    rig.TakePausedMs();
    rig.TakePageMs();
    return true;
}

// Times pageCall from the call until its result is applied; ok() decides success.
void RunPageOperation(benchmark::State& state, const std::function<void(PageRig&, int)>& pageCall,
                      const std::function<bool(PageRig&)>& ok) {
    const bool receiver = state.range(0) == 1;
    PageRig rig(receiver);
    if (!StartCounting(state, rig))
        return;
    Tally tally;
    int round = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool finished = rig.Run([&] { pageCall(rig, round); });
        const double wall = MsSince(start);
        state.SetIterationTime(wall / 1000.0);
        tally.wallMs += wall;
        tally.pauseMs += rig.TakePausedMs();
        tally.pageMs += rig.TakePageMs();
        tally.traffic += rig.TakeTraffic();
        ++round;
        if (!finished || !ok(rig)) {
            state.SkipWithError("the mouse did not take the operation");
            break;
        }
    }
    tally.Report(state);
    state.SetLabel(receiver ? "receiver" : "cable");
}

bool Written(PageRig& rig) {
    return !rig.view.failed && !rig.protocol.OutOfStep();
}

// What the page reads when the mouse arrives: information block, key table, the
// profile index and its performance block.
void BM_ArrivalRead(benchmark::State& state) {
    bool read = false;
    RunPageOperation(
        state,
        [&read](PageRig& rig, int) {
            read = false;
            rig.protocol.ForgetDeviceState();
            rig.protocol.ReadDeviceState([&read](bool blockRead) { read = blockRead; });
        },
        [&read](PageRig&) { return read; });
}

// A click on a report rate: the profile is saved, the block written once.
void BM_ReportRate(benchmark::State& state) {
    RunPageOperation(
        state,
        [](PageRig& rig, int round) {
            SystemStagesRecord system = rig.profile.GetSystemStages();
            const auto rate = static_cast<WORD>(1 + round % 2);
            if (rig.mouse.channel.IsReceiverPath())
                system.SetReceiverRateIndex(rate);
            else
                system.SetCableRateIndex(rate);
            rig.profile.SetSystemStages(system);
            rig.profile.Save();
            rig.protocol.WritePerformanceBlock(0);
        },
        Written);
}

// Performance block, 1 KiB macro image and key table, each in its own configuration
// exchange, as the profile's "write to mouse" does.
void BM_ProfileWrite(benchmark::State& state) {
    RunPageOperation(
        state,
        [](PageRig& rig, int) {
            const MouseProtocol::ProfileWriteResult r = rig.protocol.WriteProfileToDevice();
            if (r.macros != 0 || r.keys != 1)
                rig.view.failed = true;
        },
        Written);
}

// A DPI slider dragged through 50 values, one per 16 ms as a hand moves it; each step
// saves the profile and asks for the block to be sent (twice, as the page does). The
// worker lets each step wait for the next, so the drag ends in one send after the
// release. Timed from the release; drag_packets counts what went out before it.
void BM_SliderDrag(benchmark::State& state) {
    const bool receiver = state.range(0) == 1;
    PageRig rig(receiver);
    if (!StartCounting(state, rig))
        return;
    Tally tally;
    double dragPackets = 0;
    for (auto _ : state) {
        for (int step = 0; step < kDragSteps; ++step) {
            std::vector<DpiStage> stages = rig.profile.GetDpiStages();
            const auto dpi = static_cast<WORD>(800 + 100 * step);
            stages[0].dpiX = dpi;
            stages[0].dpiY = dpi;
            // Nothing may go out while the steps come faster than the settling time.
            if (step + 1 == kDragSteps) {
                dragPackets += rig.TakeTraffic().packets;
                rig.TakePausedMs();
            }
            rig.profile.SetDpiStages(stages);
            rig.protocol.SaveAndSendPerformance();
            if (step + 1 < kDragSteps)
                std::this_thread::sleep_for(std::chrono::milliseconds(kDragStepMs));
        }
        const auto release = Clock::now();
        const bool finished = rig.Run([] {});
        const double wall = MsSince(release);
        state.SetIterationTime(wall / 1000.0);
        tally.wallMs += wall;
        tally.settleMs += MouseProtocol::kSettleMs;
        tally.pauseMs += rig.TakePausedMs();
        tally.pageMs += rig.TakePageMs();
        tally.traffic += rig.TakeTraffic();
        if (!finished || !Written(rig)) {
            state.SkipWithError("the mouse did not take the drag");
            break;
        }
    }
    tally.Report(state);
    state.counters["drag_packets"] =
        dragPackets /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetLabel(receiver ? "receiver" : "cable");
}

void BM_Exchange(benchmark::State& state) {
    const bool receiver = state.range(0) == 1;
    const int latencyMs = static_cast<int>(state.range(1));
    MouseRig rig(receiver);
    if (!rig.ok() || rig.Command("fault mouse latency " + std::to_string(latencyMs)) != "ok") {
        state.SkipWithError("simulated mouse not reachable");
        return;
    }
    std::array<BYTE, 6> status{};
    for (auto _ : state) {
        if (rig.channel.ReadStatus(status, 0) != CH_OK) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(status);
    }
    state.SetLabel(receiver ? "receiver" : "cable");
    state.SetItemsProcessed(state.iterations());
}

// The same packet written and read on the bare interface: what the simulated device and
// the transport cost without the channel, to tell the channel's share apart.
void BM_BareExchange(benchmark::State& state) {
    const bool receiver = state.range(0) == 1;
    const int latencyMs = static_cast<int>(state.range(1));
    MouseRig rig(receiver);
    if (!rig.ok() || rig.Command("fault mouse latency " + std::to_string(latencyMs)) != "ok") {
        state.SkipWithError("simulated mouse not reachable");
        return;
    }
    HidDevice& device = receiver ? rig.channel.ReceiverInterface() : rig.channel.CableInterface();
    CommandPacket request = CommandPacket::Make(CMD_READ_STATUS);
    request.length = 6;
    request.UpdateChecksum();
    if (receiver)
        request.Bytes()[protocol::kReceiverMarkerByte] = protocol::kReceiverMarker;
    CommandPacket reply;
    for (auto _ : state) {
        DWORD n = 0;
        if (device.Write(request.Bytes().data(), 64, &n, 1000) != 1 ||
            device.Read(reply.Bytes().data(), 64, &n, 1000) != 1) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    state.SetLabel(receiver ? "receiver" : "cable");
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_Exchange)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, kLatencyMs})
    ->Args({1, kLatencyMs})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareExchange)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, kLatencyMs})
    ->Args({1, kLatencyMs})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivalRead)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_ReportRate)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_ProfileWrite)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_SliderDrag)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
