// How fast the program shows its window and how much memory it holds: the built `tivrel`
// started with its window open and no device, on the offscreen platform (xvfb:0) and on
// an Xvfb the benchmark starts (xvfb:1; skipped without Xvfb), with a private session bus
// and settings left by an unmeasured first start. The program writes a line for each
// repaint of a top-level window with the milliseconds since its process started (the
// "tivrel.paint" logging category, switched on here). Counters, medians over three runs:
//   first_paint_ms  process start to the main window's first repaint
//   settled_ms      process start to its last repaint before a second without one
//   paints          the main window's repaints up to then
//   rss_mib         resident memory (VmRSS) 30 s after the start
// TIVREL_BENCH_RUNS sets the number of runs.

#include "ProgramRun.h"
#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuiet = std::chrono::seconds(1);
constexpr auto kSettleLimit = std::chrono::seconds(20);
constexpr auto kRssAt = std::chrono::seconds(30);

struct StartRun {
    double firstPaintMs = -1;
    double settledMs = -1;
    int paints = 0;
    double rssMiB = -1;
};

// Takes the main window's paint lines the program has written so far; true if any.
bool TakePaints(QProcess& program, StartRun& run) {
    static const QRegularExpression paint(QStringLiteral("paint MainWnd (-?\\d+) ms"));
    bool any = false;
    while (program.canReadLine()) {
        const QRegularExpressionMatch m = paint.match(QString::fromUtf8(program.readLine()));
        if (!m.hasMatch())
            continue;
        const double ms = m.captured(1).toDouble();
        if (run.firstPaintMs < 0)
            run.firstPaintMs = ms;
        run.settledMs = ms;
        ++run.paints;
        any = true;
    }
    return any;
}

// One start: until the window has been quiet for a second, then (when asked) until the
// resident memory is read. Empty text on success, else what went wrong.
const char* StartOnce(QProcess& program, bool readRss, StartRun& run) {
    program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"), {});
    const Clock::time_point started = Clock::now();
    if (!program.waitForStarted(10000))
        return "tivrel did not start";
    Clock::time_point lastPaint = started;
    while (run.paints == 0 || Clock::now() - lastPaint < kQuiet) {
        if (Clock::now() - started > kSettleLimit)
            return "the main window did not settle";
        if (program.state() != QProcess::Running)
            return "tivrel ended early";
        program.waitForReadyRead(50);
        if (TakePaints(program, run))
            lastPaint = Clock::now();
    }
    if (readRss) {
        std::this_thread::sleep_until(started + kRssAt);
        run.rssMiB = programrun::ResidentMiB(program.processId());
        if (run.rssMiB < 0)
            return "tivrel ended early";
    }
    program.terminate();
    if (!program.waitForFinished(10000))
        KillIfRunning({&program});
    return "";
}

void StartToSettled(benchmark::State& state) {
    const bool onX = state.range(0) != 0;
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir root;

    std::unique_ptr<programrun::XServer> server;
    if (const char* why = programrun::StartXServer(onX, server)) {
        state.SkipWithError(why);
        return;
    }
    PrivateBus bus;
    if (bus.Address().isEmpty()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }

    // An empty device tree: no device, and none of the machine's own.
    QProcessEnvironment env = ProgramEnvironment(runtime, home);
    env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), root.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tivrel.paint.debug=true"));
    if (server)
        server->Use(env);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);

    for (auto _ : state) {
        // The first start writes the settings and fills the disk cache; it is not counted.
        StartRun warmUp;
        if (const char* error = StartOnce(program, false, warmUp); *error) {
            state.SkipWithError(error);
            break;
        }
        std::vector<double> first, settled, paints, rss;
        for (int i = 0; i < programrun::Runs(); ++i) {
            StartRun run;
            if (const char* error = StartOnce(program, true, run); *error) {
                state.SkipWithError(error);
                break;
            }
            first.push_back(run.firstPaintMs);
            settled.push_back(run.settledMs);
            paints.push_back(run.paints);
            rss.push_back(run.rssMiB);
        }
        if (state.error_occurred())
            break;
        state.SetIterationTime(programrun::Median(settled) / 1000.0);
        state.counters["first_paint_ms"] = programrun::Median(first);
        state.counters["settled_ms"] = programrun::Median(settled);
        state.counters["paints"] = programrun::Median(paints);
        state.counters["rss_mib"] = programrun::Median(rss);
    }
    KillIfRunning({&program});
}

BENCHMARK(StartToSettled)
    ->ArgName("xvfb")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
