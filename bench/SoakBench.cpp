// The long fault soak: the built program against tivrel-devsim for 3000 steps of the
// seeded random walk (TIVREL_SOAK_STEPS, TIVREL_SOAK_SEED), bus calls meanwhile.
// Reports the program's resident memory after the first tenth of the walk and at its
// end, the slowest bus answer, the calls left unanswered, and whether the program
// was still running and ended orderly.

#include "ProgramRun.h"
#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"
#include "support/SoakWalk.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>

namespace {

// Resident memory of a process in MiB, from /proc; -1 when it is gone.
double ResidentMiB(qint64 pid) {
    // Each line of /proc/<pid>/status is one field, so the file is read whole and scanned line by
    // line.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:\t 20480 kB" yields "20480" after the six-character tag is cut and
        // the rest trimmed and split at spaces; 20480 / 1024 gives 20 MiB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    // The status file opened but had no VmRSS line.
    return -1;
}

// Sends one command to tivrel-devsim and returns its answer line, trimmed.
std::string Ask(QProcess& devsim, const std::string& line) {
    devsim.write((line + "\n").c_str());
    // Waits at most 200 × 50 ms = 10 s for a whole line; after that, readLine takes whatever has
    // arrived, so the answer may be partial or empty.
    for (int i = 0; i < 200 && !devsim.canReadLine(); ++i)
        devsim.waitForReadyRead(50);
    return devsim.readLine().trimmed().toStdString();
}

void BM_FaultSoak(benchmark::State& state) {
    // Unset gives 3000 steps; a value set but not a number reads as 0, so the walk takes no step.
    const int steps = qEnvironmentVariableIsSet("TIVREL_SOAK_STEPS")
                          ? qEnvironmentVariableIntValue("TIVREL_SOAK_STEPS")
                          : 3000;
    // A negative seed wraps around in the unsigned cast rather than being refused.
    const auto seed =
        static_cast<std::uint32_t>(qEnvironmentVariableIsSet("TIVREL_SOAK_SEED")
                                       ? qEnvironmentVariableIntValue("TIVREL_SOAK_SEED")
                                       : 20261214);
    for (auto _ : state) {
        QTemporaryDir runtime;
        QTemporaryDir home;
        QTemporaryDir root;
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
        // The mouse is plugged before the program starts, so it finds a device on its first scan;
        // the answer is not checked.
        Ask(devsim, "plug mouse cable");

        QProcess program;
        QProcessEnvironment env = ProgramEnvironment(runtime, home);
        env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), root.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        program.setProcessEnvironment(env);
        // The program's output is discarded rather than read.
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"), {});
        if (!program.waitForStarted(10000)) {
            state.SkipWithError("tivrel did not start");
            return;
        }
        QDBusConnection connection =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("soak-bench"));
        // Waits up to 200 × 50 ms = 10 s for the program's bus name. waitForFinished serves as a
        // 50 ms pause that returns at once if the program has ended. The walk starts even if the
        // name never appears.
        for (int i = 0; i < 200 && !connection.interface()->isServiceRegistered(
                                       QStringLiteral("org.tivrel.Tivrel"));
             ++i)
            program.waitForFinished(50);

        SoakWalk walk(
            seed, [&](const std::string& line) { return Ask(devsim, line); }, connection);
        double early = -1;
        // The walk stops early once the program is no longer running, so figures.steps can fall
        // short of steps.
        for (int step = 0; step < steps && program.state() == QProcess::Running; ++step) {
            walk.Step();
            // With 3000 steps this reads at step 300; if the walk stops before then, early stays
            // -1.
            if (step == steps / 10)
                early = ResidentMiB(program.processId());
        }
        // Read before the SIGTERM below, so it reflects the walk alone.
        const bool survived = program.state() == QProcess::Running;
        const double late = ResidentMiB(program.processId());
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        // Orderly means it exited within 10 s, was not ended by a signal, and returned code 0.
        const bool ended = program.waitForFinished(10000) &&
                           program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        Ask(devsim, "quit");
        devsim.waitForFinished(10000);

        const SoakWalk::Figures& figures = walk.Results();
        state.counters["steps"] = figures.steps;
        state.counters["rss_early_MiB"] = early;
        state.counters["rss_end_MiB"] = late;
        state.counters["bus_calls"] = figures.busCalls;
        state.counters["bus_unanswered"] = figures.busUnanswered;
        state.counters["bus_slowest_ms"] = static_cast<double>(figures.busSlowestMs);
        state.counters["survived"] = survived ? 1 : 0;
        state.counters["ended_orderly"] = ended ? 1 : 0;
    }
}
// A single soak per run, timed by wall clock.
BENCHMARK(BM_FaultSoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
