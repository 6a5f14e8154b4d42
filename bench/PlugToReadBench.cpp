// From a plug to the program's first read of the device: the built `tivrel` runs with no
// device (offscreen, a private session bus, its debug log on), tivrel-devsim answers each
// report 1 ms late, and the mouse is plugged by cable or through its receiver, then
// unplugged again, five times. A round runs from the plug command until the mouse page
// logs "mouse read"; the program's lines carry their time (CLOCK_MONOTONIC, as the
// benchmark's clock), so the pipe's delay does not count. Counters, medians of the rounds:
//   plug_to_read_ms   plug until the first read is done
//   first_ms          the first round alone (it builds the mouse's page)
//   floor_ms          the reply latency the simulated mouse applied until then
//   packets           command packets the mouse received until then (packets_traced:
//                     those the program logged, to cross-check)
//   arrival_wait_ms   what the program waits after an arrival before its first read
//   budget_ms         1.1 x (arrival_wait_ms + floor_ms); within_budget 1 or 0
// Where the time goes:
//   seen_ms           plug until the program logs the mouse's arrival (scanner)
//   wait_ms           arrival until the first command packet goes out
//   read_ms           first command packet until the read is done

#include "ProgramRun.h"
#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"
#include "ui/DeviceListController.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;
constexpr int kLatencyMs = 1;
constexpr double kBudgetFactor = 1.1;
constexpr auto kLineTimeout = std::chrono::seconds(10);
// After an unplug the program closes the page's channels and the scanner lists again.
constexpr auto kUnplugQuiet = std::chrono::milliseconds(1500);

// The program's own texts for the mouse's arrival, its loss and the outgoing packet.
const QByteArray kArrivedLine = QStringLiteral("添加一个鼠标设备").toUtf8();
const QByteArray kLostLine = QStringLiteral("鼠标设备丢失").toUtf8();
const QByteArray kCommandLine = QStringLiteral("命令").toUtf8();
const QByteArray kReadLine = "mouse read";
const QByteArray kNotReadLine = "mouse not read";

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Line {
    QByteArray text;
    Clock::time_point at;
};

// The program's merged output, line by line. Each line starts with the time Qt stamped
// it ("%{time boot}", milliseconds of CLOCK_MONOTONIC); a stamp that does not fit the
// line's arrival falls back to the arrival.
class ProgramOutput {
public:
    explicit ProgramOutput(QProcess& program) : m_program(program) {}

    // The next line, or nothing once the deadline passed or the program ended.
    std::optional<Line> Next(Clock::time_point deadline) {
        while (!m_program.canReadLine()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !m_program.waitForReadyRead(static_cast<int>(left.count())))
                return std::nullopt;
            m_arrival = Clock::now();
        }
        return Parse(m_program.readLine());
    }

    // The first line whose text is wanted; each line before it goes to seen.
    std::optional<Line> WaitFor(const std::function<bool(const QByteArray&)>& wanted,
                                const std::function<void(const Line&)>& seen = {}) {
        const auto deadline = Clock::now() + kLineTimeout;
        while (std::optional<Line> line = Next(deadline)) {
            if (wanted(line->text))
                return line;
            if (seen)
                seen(*line);
        }
        return std::nullopt;
    }

    // Reads (and drops) what comes for a while, so the program never blocks on its pipe.
    void Skip(Clock::duration span) {
        const auto deadline = Clock::now() + span;
        while (Next(deadline)) {
        }
    }

private:
    Line Parse(const QByteArray& raw) const {
        Line line{raw.trimmed(), m_arrival};
        const qsizetype space = line.text.indexOf(' ');
        bool ok = false;
        const double seconds = line.text.left(space).toDouble(&ok);
        if (space < 0 || !ok)
            return line;
        line.text = line.text.mid(space + 1).trimmed();
        const auto stamped = Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
        // Stamps are whole milliseconds: one may lie up to 1 ms before the write.
        if (stamped <= m_arrival + std::chrono::milliseconds(1) &&
            m_arrival - stamped < std::chrono::seconds(1))
            line.at = stamped;
        return line;
    }

    QProcess& m_program;
    Clock::time_point m_arrival = Clock::now();
};

// tivrel-devsim's answer to one control command.
std::string SimCommand(QProcess& devsim, const QByteArray& command) {
    devsim.write(command + '\n');
    devsim.waitForBytesWritten(5000);
    while (!devsim.canReadLine()) {
        if (!devsim.waitForReadyRead(5000))
            return {};
    }
    return devsim.readLine().trimmed().toStdString();
}

// What the simulated mouse counted since its counts were cleared.
struct Traffic {
    double packets = 0;
    double delayMs = 0;
};

Traffic ParseTraffic(const std::string& answer) {
    Traffic t;
    std::istringstream words(answer);
    std::string word;
    while (words >> word) {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = word.substr(0, eq);
        if (name == "packets")
            t.packets = std::stod(word.substr(eq + 1));
        else if (name == "delay_ms")
            t.delayMs = std::stod(word.substr(eq + 1));
    }
    return t;
}

struct Round {
    double plugToReadMs = 0;
    double seenMs = 0;
    double waitMs = 0;
    double readMs = 0;
    double packets = 0;
    double traced = 0;
    double floorMs = 0;
};

// One plug, timed until the first read is done; then the unplug, until the program saw it.
// An empty text on success, else what went wrong.
std::string PlugRound(QProcess& devsim, ProgramOutput& output, const QByteArray& path,
                      Round& round) {
    if (SimCommand(devsim, "traffic mouse clear") != "ok")
        return "traffic not cleared";
    const auto plugged = Clock::now();
    if (SimCommand(devsim, "plug mouse " + path) != "ok")
        return "plug refused";
    std::optional<Line> seen;
    std::optional<Clock::time_point> firstCommand;
    const std::optional<Line> read = output.WaitFor(
        [](const QByteArray& text) { return text == kReadLine || text == kNotReadLine; },
        [&](const Line& line) {
            if (!seen && line.text == kArrivedLine)
                seen = line;
            if (line.text == kCommandLine) {
                round.traced += 1;
                if (!firstCommand)
                    firstCommand = line.at;
            }
        });
    // Asked at once: the status poll follows the read by 50 ms.
    const Traffic traffic = ParseTraffic(SimCommand(devsim, "traffic mouse"));
    if (!read || read->text != kReadLine || !seen || !firstCommand)
        return read ? "the mouse was not read" : "no read logged";
    round.plugToReadMs = MsBetween(plugged, read->at);
    round.seenMs = MsBetween(plugged, seen->at);
    round.waitMs = MsBetween(seen->at, *firstCommand);
    round.readMs = MsBetween(*firstCommand, read->at);
    round.packets = traffic.packets;
    round.floorMs = traffic.delayMs;

    if (SimCommand(devsim, "unplug mouse " + path) != "ok")
        return "unplug refused";
    if (!output.WaitFor([](const QByteArray& text) { return text == kLostLine; }))
        return "the unplug was not seen";
    output.Skip(kUnplugQuiet);
    return {};
}

double MedianOf(const std::vector<Round>& rounds, double Round::*field) {
    std::vector<double> values;
    for (const Round& r : rounds)
        values.push_back(r.*field);
    return programrun::Median(values);
}

void Report(benchmark::State& state, const std::vector<Round>& rounds) {
    const double plugToRead = MedianOf(rounds, &Round::plugToReadMs);
    const double floorMs = MedianOf(rounds, &Round::floorMs);
    const double arrivalWait = DeviceListController::kInitialReadDelay;
    const double budget = kBudgetFactor * (arrivalWait + floorMs);
    state.SetIterationTime(plugToRead / 1000.0);
    state.counters["plug_to_read_ms"] = plugToRead;
    state.counters["first_ms"] = rounds.front().plugToReadMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["packets"] = MedianOf(rounds, &Round::packets);
    state.counters["packets_traced"] = MedianOf(rounds, &Round::traced);
    state.counters["arrival_wait_ms"] = arrivalWait;
    state.counters["budget_ms"] = budget;
    state.counters["within_budget"] = plugToRead <= budget ? 1 : 0;
    state.counters["seen_ms"] = MedianOf(rounds, &Round::seenMs);
    state.counters["wait_ms"] = MedianOf(rounds, &Round::waitMs);
    state.counters["read_ms"] = MedianOf(rounds, &Round::readMs);
}

void PlugToRead(benchmark::State& state) {
    const bool receiver = state.range(0) != 0;
    const QByteArray path = receiver ? "receiver" : "cable";
    state.SetLabel(path.toStdString());
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir root;
    PrivateBus bus;
    if (bus.Address().isEmpty()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    QProcess devsim;
    if (!programrun::StartDevsim(devsim, root.path()) ||
        SimCommand(devsim, "fault mouse latency " + QByteArray::number(kLatencyMs)) != "ok") {
        state.SkipWithError("tivrel-devsim did not start");
        return;
    }

    QProcessEnvironment env = ProgramEnvironment(runtime, home, true);
    env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), root.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{message}"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    ProgramOutput output(program);

    for (auto _ : state) {
        program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"), QStringList());
        if (!program.waitForStarted(10000)) {
            state.SkipWithError("tivrel did not start");
            break;
        }
        output.Skip(std::chrono::seconds(programrun::kSettleSeconds));
        std::vector<Round> rounds;
        for (int i = 0; i < kRounds; ++i) {
            Round round;
            const std::string error = PlugRound(devsim, output, path, round);
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                break;
            }
            rounds.push_back(round);
        }
        program.terminate();
        if (!program.waitForFinished(10000))
            KillIfRunning({&program});
        if (state.error_occurred())
            break;
        Report(state, rounds);
    }
    KillIfRunning({&program});
    SimCommand(devsim, "quit");
    devsim.waitForFinished(5000);
    KillIfRunning({&devsim});
}

BENCHMARK(PlugToRead)
    ->ArgName("receiver")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
