// What the whole program costs while it sits there: the built `tivrel` runs for 30 s
// (after 5 s to settle) with no device, with the simulated mouse, and with the mouse and
// the mouse pad, or with the headset alone, attached by cable through tivrel-devsim (a separate
// process, not counted); started in the tray (--tray, as from the session's autostart) and with its
// window open on the mouse page or the pad's page, whose pictures follow the devices'
// animated lighting effects. Each case runs on the offscreen platform (xvfb:0) and on an
// Xvfb the benchmark starts (xvfb:1; skipped without Xvfb), with a private session bus,
// three times; each counter is the median of the runs:
//   cpu_pct        CPU time of the program (user + system), percent of one core
//   x_pct          CPU time of the X server over the same window (0 offscreen)
//   total_pct      the two together
//   wakeups_per_s  the program's context switches a second, all threads
//   x_wakeups_per_s  the X server's
//   wk/<thread>    the program's wake-ups a second by thread name
// TIVREL_BENCH_SECONDS sets the window, TIVREL_BENCH_RUNS the number of runs.

#include "ProgramRun.h"
#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using programrun::CpuSeconds;
using programrun::kSettleSeconds;
using programrun::WindowSeconds;

enum Devices { kNone = 0, kMouse = 1, kMouseAndPad = 2, kHeadset = 3 };
struct Plug {
    const char* line;
    unsigned cases; // bit n: plugged in case n
};
constexpr Plug kPlugs[] = {{"plug mouse cable\n", (1u << kMouse) | (1u << kMouseAndPad)},
                           {"plug pad cable\n", 1u << kMouseAndPad},
                           {"plug headset cable\n", 1u << kHeadset}};

// One run's figures over the measured window.
struct Sample {
    double cpuPct = 0;
    double xPct = 0;
    double wakeupsPerS = 0;
    double xWakeupsPerS = 0;
    QMap<QString, double> threadWakeupsPerS;
};

// What is read at each end of the window.
struct Reading {
    double cpu = 0;
    double xCpu = 0;
    QMap<QString, programrun::TaskSwitches> switches;
    QMap<QString, programrun::TaskSwitches> xSwitches;
    Clock::time_point at;
};

Reading Read(qint64 program, qint64 server) {
    Reading r;
    r.cpu = CpuSeconds(program);
    r.switches = programrun::ContextSwitches(program);
    if (server > 0) {
        r.xCpu = CpuSeconds(server);
        r.xSwitches = programrun::ContextSwitches(server);
    }
    r.at = Clock::now();
    return r;
}

Sample Measure(const Reading& start, const Reading& end) {
    const double wall = std::chrono::duration<double>(end.at - start.at).count();
    Sample s;
    s.cpuPct = 100.0 * (end.cpu - start.cpu) / wall;
    s.xPct = 100.0 * (end.xCpu - start.xCpu) / wall;
    s.threadWakeupsPerS = programrun::WakeupsByName(start.switches, end.switches);
    for (double& v : s.threadWakeupsPerS)
        v /= wall;
    s.wakeupsPerS = programrun::Sum(s.threadWakeupsPerS);
    s.xWakeupsPerS =
        programrun::Sum(programrun::WakeupsByName(start.xSwitches, end.xSwitches)) / wall;
    return s;
}

// Each counter's median over the runs; a thread missing from a run counts 0 there.
void Report(benchmark::State& state, const std::vector<Sample>& samples) {
    std::vector<double> cpu, x, total, wakeups, xWakeups;
    QMap<QString, std::vector<double>> threads;
    for (const Sample& s : samples) {
        cpu.push_back(s.cpuPct);
        x.push_back(s.xPct);
        total.push_back(s.cpuPct + s.xPct);
        wakeups.push_back(s.wakeupsPerS);
        xWakeups.push_back(s.xWakeupsPerS);
        for (auto it = s.threadWakeupsPerS.cbegin(); it != s.threadWakeupsPerS.cend(); ++it)
            threads[it.key()];
    }
    for (auto it = threads.begin(); it != threads.end(); ++it) {
        for (const Sample& s : samples)
            it->push_back(s.threadWakeupsPerS.value(it.key()));
    }
    state.counters["cpu_pct"] = programrun::Median(cpu);
    state.counters["x_pct"] = programrun::Median(x);
    state.counters["total_pct"] = programrun::Median(total);
    state.counters["wakeups_per_s"] = programrun::Median(wakeups);
    state.counters["x_wakeups_per_s"] = programrun::Median(xWakeups);
    for (auto it = threads.cbegin(); it != threads.cend(); ++it)
        state.counters["wk/" + it.key().toStdString()] = programrun::Median(*it);
}

void ProgramCpu(benchmark::State& state) {
    const auto devices = static_cast<Devices>(state.range(0));
    const bool inTray = state.range(1) != 0;
    const bool onPadPage = state.range(2) != 0;
    const bool onX = state.range(3) != 0;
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

    QProcess devsim;
    if (!programrun::StartDevsim(devsim, root.path())) {
        state.SkipWithError("tivrel-devsim did not start");
        return;
    }
    for (const Plug& plug : kPlugs) {
        if ((plug.cases & (1u << devices)) != 0) {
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
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    if (server)
        server->Use(env);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    const qint64 serverPid = server ? server->Pid() : 0;

    for (auto _ : state) {
        std::vector<Sample> samples;
        double wallSum = 0;
        for (int run = 0; run < programrun::Runs(); ++run) {
            program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"), arguments);
            if (!program.waitForStarted(10000)) {
                state.SkipWithError("tivrel did not start");
                break;
            }
            std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
            const Reading start = Read(program.processId(), serverPid);
            std::this_thread::sleep_for(std::chrono::seconds(WindowSeconds()));
            const Reading end = Read(program.processId(), serverPid);
            if (program.state() != QProcess::Running || start.cpu < 0 || end.cpu < 0) {
                state.SkipWithError("tivrel ended early");
                break;
            }
            samples.push_back(Measure(start, end));
            wallSum += std::chrono::duration<double>(end.at - start.at).count();
            program.terminate();
            if (!program.waitForFinished(10000))
                KillIfRunning({&program});
        }
        if (state.error_occurred() || samples.empty())
            break;
        state.SetIterationTime(wallSum / static_cast<double>(samples.size()));
        Report(state, samples);
    }
    KillIfRunning({&program});
    devsim.write("quit\n");
    devsim.waitForFinished(5000);
}

BENCHMARK(ProgramCpu)
    ->ArgNames({"devices", "tray", "pad_page", "xvfb"})
    ->ArgsProduct({{kNone}, {1, 0}, {0}, {0, 1}})
    ->ArgsProduct({{kMouse}, {1, 0}, {0}, {0, 1}})
    ->ArgsProduct({{kMouseAndPad}, {1, 0}, {0}, {0, 1}})
    ->ArgsProduct({{kMouseAndPad}, {0}, {1}, {0, 1}})
    ->ArgsProduct({{kHeadset}, {1}, {0}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
