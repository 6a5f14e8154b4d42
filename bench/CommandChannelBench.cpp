// Cost of the command channel against the simulated mouse:
//  - one exchange (CMD_READ_STATUS) per path, with the device answering at once and 1 ms
//    late, next to the same packet on the bare interface (the channel's own share);
//  - writing a whole profile (performance block twice, a 1 KiB macro image, a 33-byte key
//    table, each bracketed by CMD_CONFIG_BEGIN / CMD_CONFIG_END and, on the receiver,
//    gated by CMD_LINK_QUERY as the mouse page does) with every reply 1 ms late.
// Counters of the profile write: packets, the floor the latency sets (2 reports per
// packet), the pauses the device asks for (slept for real, measured), and the overhead:
// wall time above the pauses and the simulator's reply delay.

#include "device/CommandChannel.h"
#include "sim/Simulator.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace tivrel;

constexpr std::size_t kProfileBlockSize = 80;
constexpr std::size_t kMacroImageSize = 1024;
constexpr std::size_t kKeyTableSize = 33;
constexpr int kLatencyMs = 1;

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

    CommandChannel channel;

private:
    QTemporaryDir dir_;
    sim::Simulator sim_;
    bool ok_ = false;
};

// A valid two-list event image of exactly 1 KiB: 16 + 2 x 2 offsets + 2 x 4 + 249 x 4.
std::vector<BYTE> MacroImage() {
    std::vector<BYTE> image(kMacroImageSize);
    const int counts[] = {124, 125};
    image[0] = 0xAA;
    image[1] = 0x55;
    image[2] = static_cast<BYTE>(kMacroImageSize & 0xFF);
    image[3] = static_cast<BYTE>(kMacroImageSize >> 8);
    image[4] = 2;
    std::size_t offset = 20;
    for (int i = 0; i < 2; ++i) {
        image[16 + 2 * i] = static_cast<BYTE>(offset & 0xFF);
        image[17 + 2 * i] = static_cast<BYTE>(offset >> 8);
        image[offset] = static_cast<BYTE>(counts[i]);
        for (int e = 0; e < counts[i]; ++e) {
            const std::size_t at = offset + 4 + 4 * static_cast<std::size_t>(e);
            image[at] = 0x81;
            image[at + 1] = static_cast<BYTE>(0x04 + e % 20);
        }
        offset += 4 + 4 * static_cast<std::size_t>(counts[i]);
    }
    return image;
}

std::size_t Chunks(std::size_t length, std::size_t chunk) {
    return (length + chunk - 1) / chunk;
}

// Packets of one profile write, link queries included on the receiver.
std::size_t ProfilePackets(bool receiver) {
    const std::size_t chunk = receiver ? 24 : 56;
    const std::size_t perBlock = 2 + Chunks(kProfileBlockSize, chunk);
    const std::size_t macros = 2 + Chunks(kMacroImageSize, chunk);
    const std::size_t keys = 2 + Chunks(kKeyTableSize, chunk);
    const std::size_t commands = 3 * 4; // begin, write, end for four writes
    return 2 * perBlock + macros + keys + (receiver ? commands : 0);
}

class ProfileWriter {
public:
    explicit ProfileWriter(CommandChannel& channel) : channel_(channel) {}

    // Follows the mouse page: stop at the first negative link answer.
    bool Write(std::span<const BYTE> block, std::span<const BYTE> macros,
               std::span<const BYTE> keys) {
        for (int i = 0; i < 2; ++i) {
            if (!Step([&] { return channel_.ConfigBegin(); }) ||
                !Step([&] { return channel_.WriteData(block, 0); }) ||
                !Step([&] { return channel_.ConfigEnd(); }))
                return false;
        }
        if (!Step([&] { return channel_.ConfigBegin(); }) ||
            !Step([&] { return channel_.WriteMacros(macros); }) ||
            !Step([&] { return channel_.ConfigEnd(); }))
            return false;
        channel_.SetBlockLength(static_cast<unsigned>(keys.size()));
        return Step([&] { return channel_.ConfigBegin(); }) &&
               Step([&] { return channel_.WriteKeys(keys, 0); }) &&
               Step([&] { return channel_.ConfigEnd(); });
    }

private:
    template <typename F> bool Step(F command) {
        if (channel_.IsReceiverPath() && !channel_.LinkQuery())
            return false;
        return command() == CH_OK;
    }
    CommandChannel& channel_;
};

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
BENCHMARK(BM_Exchange)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, kLatencyMs})
    ->Args({1, kLatencyMs})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_BareExchange)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, kLatencyMs})
    ->Args({1, kLatencyMs})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_WriteProfile(benchmark::State& state) {
    const bool receiver = state.range(0) == 1;
    const int latencyMs = static_cast<int>(state.range(1));
    MouseRig rig(receiver);
    if (!rig.ok() || rig.Command("fault mouse latency " + std::to_string(latencyMs)) != "ok") {
        state.SkipWithError("simulated mouse not reachable");
        return;
    }
    // The pauses sleep for real; their actual length is kept apart from the overhead.
    double slept = 0;
    rig.channel.SetSleepFunction([&slept](DWORD ms) {
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        slept += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    });
    std::vector<BYTE> block(kProfileBlockSize, 0x10);
    block[79] = 0x66;
    const std::vector<BYTE> macros = MacroImage();
    const std::vector<BYTE> keys(kKeyTableSize, 0x10);
    ProfileWriter writer(rig.channel);
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool written = writer.Write(block, macros, keys);
        elapsed +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!written) {
            state.SkipWithError("profile write failed");
            break;
        }
    }
    const double n =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double packets = static_cast<double>(ProfilePackets(receiver));
    // Floor: two reports per packet (request and reply) at the latency each. The simulator
    // delays only the reply, so what it really imposes is one latency per packet; the
    // overhead is the time above that and above the pauses.
    const double floorMs = packets * 2 * latencyMs;
    const double simDelayMs = packets * latencyMs;
    const double overheadMs = elapsed / n - slept / n - simDelayMs;
    state.counters["packets"] = packets;
    state.counters["floor_ms"] = floorMs;
    state.counters["sim_delay_ms"] = simDelayMs;
    state.counters["pause_ms"] = slept / n;
    state.counters["overhead_ms"] = overheadMs;
    if (floorMs > 0)
        state.counters["overhead_pct"] = 100.0 * overheadMs / floorMs;
    state.SetLabel(receiver ? "receiver" : "cable");
}
BENCHMARK(BM_WriteProfile)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, kLatencyMs})
    ->Args({1, kLatencyMs})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

} // namespace
