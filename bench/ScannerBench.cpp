// What the device scanner costs while it waits: CPU time per second of wall time,
// over 3 s after it settled, with no device, with the mouse by cable, and with the
// mouse by cable and receiver; each with the node folder watched and, for
// comparison, listing the interfaces on every pass. Counters:
//   scanner_cpu_pct  CPU of the scanner thread, percent of one core
//   process_cpu_pct  CPU of the whole process (getrusage), percent of one core
//   listings         interface listings during the window
//   passes           passes during the window

#include "device/DeviceScanner.h"
#include "device/HidDevice.h"
#include "sim/Simulator.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace tivrel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWindow = 3s;
constexpr auto kSettle = 500ms;
constexpr UINT kIdentity = 0xC000;

const char* const kPlugs[] = {nullptr, "plug mouse cable", "plug mouse receiver"};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double processCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpu(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// state.range(0): devices attached (0 none, 1 cable, 2 cable and receiver);
// state.range(1): 1 watch the node folder, 0 list on every pass.
void BM_ScannerIdleCpu(benchmark::State& state) {
    QTemporaryDir dir;
    sim::Simulator sim;
    if (!dir.isValid() || !sim.start(dir.path().toStdString())) {
        state.SkipWithError("cannot start the simulator");
        return;
    }
    HidDevice::SetDeviceRoot(dir.path());
    for (int i = 1; i <= state.range(0); ++i)
        sim.command(kPlugs[i]);

    RuntimeCatalog catalog;
    std::atomic<bool> haveClock{false};
    clockid_t scannerClock{};
    DeviceScannerMessages messages;
    messages.identity = kIdentity;
    DeviceScannerOptions options;
    options.watchNodes = state.range(1) != 0;
    std::atomic<int> arrivals{0};
    DeviceScanner scanner(
        catalog, messages,
        [&](UINT msg, WPARAM, LPARAM) {
            if (msg == kScannerArrivalMessage)
                ++arrivals;
            return LRESULT{0};
        },
        // The identity message is posted from the scanner thread: take its CPU clock.
        [&](UINT, WPARAM, LPARAM) {
            if (::pthread_getcpuclockid(::pthread_self(), &scannerClock) == 0)
                haveClock = true;
        },
        options);
    scanner.start();
    std::this_thread::sleep_for(kSettle);
    if (!haveClock || arrivals != 2 * state.range(0)) {
        state.SkipWithError("the scanner did not settle");
        return;
    }

    for (auto _ : state) {
        const std::uint64_t listings = scanner.enumerationCount();
        const std::uint64_t passes = scanner.passCount();
        const double scanner0 = threadCpu(scannerClock);
        const double process0 = processCpu();
        const auto wall0 = Clock::now();
        std::this_thread::sleep_for(kWindow);
        const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
        state.counters["scanner_cpu_pct"] = 100.0 * (threadCpu(scannerClock) - scanner0) / wall;
        state.counters["process_cpu_pct"] = 100.0 * (processCpu() - process0) / wall;
        state.counters["listings"] = static_cast<double>(scanner.enumerationCount() - listings);
        state.counters["passes"] = static_cast<double>(scanner.passCount() - passes);
        state.SetIterationTime(wall);
    }
    scanner.stop();
    sim.stop();
    HidDevice::SetDeviceRoot(QString());
}

BENCHMARK(BM_ScannerIdleCpu)
    ->ArgNames({"devices", "watch"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
