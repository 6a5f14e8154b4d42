// What the keyboard's live colour stream costs and how evenly it arrives: the built
// `tivrel` runs on the offscreen platform with its window open on the keyboard page
// (after 5 s to settle, 30 s measured), against the simulated keyboard in
// tivrel-devsim (a separate process, not counted), with a private session bus.
//   effect 30  colour-sync blocks 20 times a second over the bus (CopyData kind 2),
//              each a new colour, streamed to the keyboard
//   effect 29  the music effect, streamed (its band values come from the music
//              recorder; here none arrive, so it shows its background)
//   effect 1   the keyboard runs the wave itself: only the picture follows
// at the path's pace (frame_ms 0: every 10 ms by cable, 50 ms through the receiver)
// or slowed by the program setting "Lighting/StreamFrameMs" (16: about 60 a second).
// Counters:
//   cpu_pct    CPU time of the program (user + system), percent of one core
//   fps        whole frames the simulated keyboard received per second
//   p50_ms, p99_ms, max_ms   time between whole frames there
//   dropped    stream chunks refused or never sent
//   cpu_window, cpu_stream, cpu_events, cpu_light   the same by thread
// TIVREL_BENCH_SECONDS shortens or lengthens the measured window.

#include "platform/MessageBus.h"
#include "platform/RegisteredMessages.h"
#include "sim/StreamRecorder.h"

#include "ProgramRun.h"
#include "support/ProgramEnvironment.h"

#include <QColor>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using programrun::CpuSeconds;
using programrun::kSettleSeconds;
using programrun::WindowSeconds;

constexpr auto kSyncPeriod = std::chrono::milliseconds(50);

// One control line to tivrel-devsim on its standard input; its one-line answer.
QString Control(QProcess& devsim, const char* line) {
    devsim.readAll();
    devsim.write(line);
    devsim.write("\n");
    QByteArray answer;
    while (!answer.contains('\n') && devsim.waitForReadyRead(5000))
        answer += devsim.readAll();
    return QString::fromUtf8(answer).trimmed();
}

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "KeyboardStreamBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A colour that moves round the hue circle, as six 32-bit values.
QByteArray SyncBlock(int n) {
    const QColor colour = QColor::fromHsv((n * 7) % 360, 255, 255);
    const std::array<std::int32_t, 6> v = {colour.red(), colour.green(), colour.blue(), 0, 0, 0};
    QByteArray block(static_cast<qsizetype>(sizeof(v)), '\0');
    std::memcpy(block.data(), v.data(), sizeof(v));
    return block;
}

void KeyboardStream(benchmark::State& state) {
    App();
    const int effect = static_cast<int>(state.range(0));
    const bool receiver = state.range(1) != 0;
    const int frameMs = static_cast<int>(state.range(2));
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir root;

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(10000) || !bus.waitForReadyRead(10000)) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("bench"));

    QProcess devsim;
    if (!programrun::StartDevsim(devsim, root.path())) {
        state.SkipWithError("tivrel-devsim did not start");
        return;
    }
    Control(devsim, receiver ? "plug keyboard receiver" : "plug keyboard cable");

    const QString config = home.filePath(QStringLiteral("config/tivrel"));
    QDir().mkpath(config);
    if (frameMs > 0) {
        QFile settings(config + QStringLiteral("/tivrel.conf"));
        if (settings.open(QIODevice::WriteOnly))
            QTextStream(&settings) << "[Lighting]\nStreamFrameMs=" << frameMs << "\n";
    }
    QFile script(home.filePath(QStringLiteral("keyboard-effect.uiscript")));
    if (!script.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no script file");
        return;
    }
    QTextStream(&script) << "click device_select#1\n"
                         << "waitfor light_combo_modeSelect\n"
                         << "pick light_combo_modeSelect " << effect << "\n";
    script.close();

    QProcessEnvironment env = ProgramEnvironment(runtime, home);
    env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), root.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);

    const QString service = tivrel::kTivrelService;
    int blocks = 0;
    const auto sendSync = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(service, tivrel::busObjectPath(service),
                                                           tivrel::busInterface(service),
                                                           tivrel::kBusMethodCopyData);
        call << static_cast<qulonglong>(tivrel::kCopyDataColourSync) << SyncBlock(blocks++);
        connection.send(call);
    };

    for (auto _ : state) {
        program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"),
                      {QStringLiteral("--ui-script"), script.fileName()});
        if (!program.waitForStarted(10000)) {
            state.SkipWithError("tivrel did not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
        Control(devsim, "stream keyboard clear");
        const double cpuStart = CpuSeconds(program.processId());
        const auto threadsStart = programrun::ThreadCpuSeconds(program.processId());
        const auto wallStart = Clock::now();
        const auto end = wallStart + std::chrono::seconds(WindowSeconds());
        for (auto next = wallStart; next < end; next += kSyncPeriod) {
            if (effect == 30)
                sendSync();
            QCoreApplication::processEvents();
            std::this_thread::sleep_until(next + kSyncPeriod);
        }
        const double cpuEnd = CpuSeconds(program.processId());
        const auto threadsEnd = programrun::ThreadCpuSeconds(program.processId());
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        const auto stats = tivrel::sim::StreamRecorder::parseSummary(
            Control(devsim, "stream keyboard stats").toStdString());
        if (program.state() != QProcess::Running || cpuStart < 0 || cpuEnd < 0) {
            state.SkipWithError("tivrel ended early");
            break;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_pct"] = 100.0 * (cpuEnd - cpuStart) / wall;
        const auto get = [&stats](const char* key) {
            const auto it = stats.find(key);
            return it == stats.end() ? 0.0 : it->second;
        };
        state.counters["fps"] = get("frames") / wall;
        state.counters["p50_ms"] = get("p50_ms");
        state.counters["p99_ms"] = get("p99_ms");
        state.counters["max_ms"] = get("max_ms");
        state.counters["dropped"] = get("refused") + get("missing");
        // Where the time goes: the window's thread, the stream worker, the event reader,
        // the lighting thread.
        const std::pair<const char*, const char*> threads[] = {{"cpu_window", "tivrel"},
                                                               {"cpu_stream", "tivrel-stream"},
                                                               {"cpu_events", "tivrel-events"},
                                                               {"cpu_light", "tivrel-light"}};
        for (const auto& [counter, name] : threads) {
            const QString thread = QString::fromLatin1(name);
            state.counters[counter] =
                100.0 * (threadsEnd.value(thread) - threadsStart.value(thread)) / wall;
        }
        program.terminate();
        program.waitForFinished(10000);
    }
    devsim.write("quit\n");
    devsim.waitForFinished(5000);
    connection.disconnectFromBus(QStringLiteral("bench"));
    bus.terminate();
    bus.waitForFinished(5000);
}

BENCHMARK(KeyboardStream)
    ->ArgNames({"effect", "receiver", "frame_ms"})
    ->Args({30, 0, 0})
    ->Args({30, 0, 16})
    ->Args({30, 1, 0})
    ->Args({29, 0, 0})
    ->Args({1, 0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
