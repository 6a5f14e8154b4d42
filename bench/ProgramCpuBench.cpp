// What the whole program costs while it sits there: the built `tivrel` runs on
// the offscreen platform for 30 s (after 5 s to settle) with no device, with
// the simulated mouse, and with the mouse and the mouse pad, attached by cable
// through tivrel-devsim (a separate process, not counted); started in the tray
// (--tray, as from the session's autostart) and with its window open on the
// mouse page or the pad's page, whose pictures follow the devices' animated
// lighting effects. Counters:
//   cpu_pct  CPU time of the program (user + system), percent of one core
// TIVREL_BENCH_SECONDS shortens or lengthens the measured window.

#include "ProgramRun.h"
#include "support/ProgramEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using programrun::CpuSeconds;
using programrun::kSettleSeconds;
using programrun::WindowSeconds;

enum Devices { kNone = 0, kMouse = 1, kMouseAndPad = 2 };
struct Plug {
    const char* line;
    Devices from;
};
constexpr Plug kPlugs[] = {{"plug mouse cable\n", kMouse}, {"plug pad cable\n", kMouseAndPad}};

void ProgramCpu(benchmark::State& state) {
    const auto devices = static_cast<Devices>(state.range(0));
    const bool inTray = state.range(1) != 0;
    const bool onPadPage = state.range(2) != 0;
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir root;

    QProcess devsim;
    if (!programrun::StartDevsim(devsim, root.path())) {
        state.SkipWithError("tivrel-devsim did not start");
        return;
    }
    for (const Plug& plug : kPlugs) {
        if (devices >= plug.from) {
            devsim.write(plug.line);
            devsim.waitForReadyRead(5000);
            devsim.readAll();
        }
    }
    // The pad is the list's second device; the script leaves the program running.
    QStringList arguments;
    if (inTray)
        arguments << QStringLiteral("--tray");
    if (onPadPage) {
        QFile script(home.filePath(QStringLiteral("pad-page.uiscript")));
        if (!script.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no script file");
            return;
        }
        QTextStream(&script) << "click device_select#2\n";
        arguments << QStringLiteral("--ui-script") << script.fileName();
    }

    QProcessEnvironment env = ProgramEnvironment(runtime, home);
    env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), root.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);

    for (auto _ : state) {
        program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"), arguments);
        if (!program.waitForStarted(10000)) {
            state.SkipWithError("tivrel did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        const double cpuStart = CpuSeconds(program.processId());
        const auto wallStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(WindowSeconds()));
        const double cpuEnd = CpuSeconds(program.processId());
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        if (program.state() != QProcess::Running || cpuStart < 0 || cpuEnd < 0) {
            state.SkipWithError("tivrel ended early");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_pct"] = 100.0 * (cpuEnd - cpuStart) / wall;
        program.terminate();
        program.waitForFinished(10000);
    }
    devsim.write("quit\n");
    devsim.waitForFinished(5000);
}

BENCHMARK(ProgramCpu)
    ->ArgNames({"devices", "tray", "pad_page"})
    ->Args({kNone, 1, 0})
    ->Args({kMouse, 1, 0})
    ->Args({kMouseAndPad, 1, 0})
    ->Args({kNone, 0, 0})
    ->Args({kMouse, 0, 0})
    ->Args({kMouseAndPad, 0, 0})
    ->Args({kMouseAndPad, 0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
