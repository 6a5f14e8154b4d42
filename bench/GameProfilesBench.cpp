// What profiles that follow the game cost.
//
// BM_ProcessPass: one pass over a folder laid out as /proc with 400 processes, for
// 20 process rules (two of their programs running): the first pass reads every
// process, a later one only lists the ids. CPU time per pass.
// BM_RealProcPass: the same over this machine's /proc.
// BM_FocusToSwitch: the built program on an Xvfb of its own with the simulated mouse
// and a focus rule; the root's _NET_ACTIVE_WINDOW is set to the game's window and the
// time is taken until the program starts the switch (its debug line) and until the
// mouse holds the profile's DPI. Counters:
//   to_switch_ms   focus change to the switch
//   to_device_ms   focus change to the profile in the mouse (the device write included)

#include "ProgramRun.h"
#include "platform/ProcessTable.h"
#include "support/MouseMemoryDump.h"
#include "support/MouseProfiles.h"
#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kProcesses = 400;
constexpr int kRules = 20;

QSet<QString> RuleNames() {
    QSet<QString> names;
    for (int i = 0; i < kRules; ++i)
        names.insert(QStringLiteral("game-%1.x86_64").arg(i));
    return names;
}

// kProcesses processes, two of them games of the rules.
bool FakeProc(const QTemporaryDir& dir) {
    for (int pid = 1000; pid < 1000 + kProcesses; ++pid) {
        const QString folder = dir.filePath(QString::number(pid));
        const QString exe = pid == 1100   ? QStringLiteral("/opt/game-3.x86_64")
                            : pid == 1300 ? QStringLiteral("/opt/game-17.x86_64")
                                          : QStringLiteral("/usr/bin/program-%1").arg(pid);
        if (!QDir().mkpath(folder) || !QFile::link(exe, folder + QStringLiteral("/exe")))
            return false;
        QFile stat(folder + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::WriteOnly))
            return false;
        stat.write(QByteArray::number(pid) +
                   " (program) S 1 1 1 0 -1 4194560 100 0 0 0 0 0 0 0 20 0 1 0 " +
                   QByteArray::number(pid * 10) + " 1000000 100\n");
    }
    return true;
}

void Pass(benchmark::State& state, const QString& root) {
    const bool first = state.range(0) == 1;
    tivrel::ProcessTable table(root);
    table.SetNames(RuleNames());
    table.Refresh();
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            table.SetNames({});
            table.SetNames(RuleNames());
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(table.Refresh());
    }
    state.counters["processes"] = table.ProcessCount();
}

void BM_ProcessPass(benchmark::State& state) {
    QTemporaryDir dir;
    if (!dir.isValid() || !FakeProc(dir)) {
        state.SkipWithError("cannot lay out the process folder");
        return;
    }
    Pass(state, dir.path());
}
BENCHMARK(BM_ProcessPass)->ArgName("first")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RealProcPass(benchmark::State& state) {
    Pass(state, QStringLiteral("/proc"));
}
BENCHMARK(BM_RealProcPass)->ArgName("first")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// --- Focus to switch -------------------------------------------------------------------------

class Root {
public:
    explicit Root(const QString& display) {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_visual = screen->root_visual;
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        m_active = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
    }
    ~Root() { xcb_disconnect(m_c); }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    bool Ok() const { return m_active != XCB_ATOM_NONE; }
    xcb_window_t Window(const QByteArray& wmClass) {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_visual, 0, nullptr);
        const QByteArray value = wmClass + '\0' + wmClass + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(value.size()), value.constData());
        Sync();
        return w;
    }
    void Activate(xcb_window_t w) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, m_active, XCB_ATOM_WINDOW, 32, 1,
                            &w);
        Sync();
    }

private:
    void Sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_visualid_t m_visual = 0;
    xcb_atom_t m_active = XCB_ATOM_NONE;
};

std::string Devsim(QProcess& devsim, const std::string& line) {
    devsim.write((line + "\n").c_str());
    for (int i = 0; i < 100 && !devsim.canReadLine(); ++i)
        devsim.waitForReadyRead(50);
    return devsim.readLine().trimmed().toStdString();
}

// Reads the program's log until it holds text (true) or timeoutMs passed.
bool LogShows(QProcess& program, QByteArray& log, const QByteArray& text, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!log.contains(text) && t.elapsed() < timeoutMs) {
        program.waitForReadyRead(2);
        log += program.readAll();
    }
    return log.contains(text);
}

void BM_FocusToSwitch(benchmark::State& state) {
    std::unique_ptr<programrun::XServer> x;
    if (const char* why = programrun::StartXServer(true, x)) {
        state.SkipWithError(why);
        return;
    }
    PrivateBus bus;
    QTemporaryDir runtime, home, root;
    constexpr int kGameDpi = 3000;
    const QString mouse = home.filePath(QStringLiteral("data/Dorezed A-20D Ivida/mouse"));
    if (bus.Address().isEmpty() ||
        !WriteMouseProfiles(
            mouse, {{QStringLiteral("Profile1"), 0}, {QStringLiteral("Profile2"), kGameDpi}})) {
        state.SkipWithError("no bus or no profiles");
        return;
    }
    QFile rules(mouse + QStringLiteral("/GameRules.json"));
    if (rules.open(QIODevice::WriteOnly))
        rules.write(R"({"rules": [{"program": "bench-game", "match": "windowClass",
                                   "profile": "Profile2", "focusOnly": true}]})");
    rules.close();
    Root desktop(x->Display());
    const xcb_window_t game = desktop.Window("bench-game");
    const xcb_window_t other = desktop.Window("bench-other");
    desktop.Activate(other);

    QProcess devsim;
    if (!programrun::StartDevsim(devsim, root.path()) ||
        Devsim(devsim, "plug mouse cable") != "ok") {
        state.SkipWithError("no simulator");
        return;
    }
    QProcessEnvironment env = ProgramEnvironment(runtime, home, true);
    env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), root.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("DISPLAY"), x->Display());
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"), {});
    QByteArray log;
    // Read and settled: the rules are read once the mouse's page is there.
    if (!program.waitForStarted(10000) ||
        !LogShows(program, log, "game profiles: focus on bench-other", 20000)) {
        state.SkipWithError("the program did not take the rules");
        return;
    }
    LogShows(program, log, "\x01", 3000); // the first read of the mouse

    std::vector<double> toSwitch, toDevice;
    for (auto _ : state) {
        log.clear();
        QElapsedTimer t;
        t.start();
        desktop.Activate(game);
        if (!LogShows(program, log, "switches to Profile2", 5000)) {
            state.SkipWithError("no switch");
            break;
        }
        toSwitch.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        while (StageDpiInMouseDump(Devsim(devsim, "read mouse 0 80"), 1) != kGameDpi &&
               t.elapsed() < 5000) {
        }
        toDevice.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        desktop.Activate(other);
        LogShows(program, log, "switches to Profile1", 5000);
        // Past the stability time, so that the next focus is a first match again.
        LogShows(program, log, "\x01", 500);
    }
    state.counters["to_switch_ms"] = programrun::Median(toSwitch);
    state.counters["to_device_ms"] = programrun::Median(toDevice);
    program.kill();
    program.waitForFinished(5000);
    devsim.kill();
    devsim.waitForFinished(5000);
}
BENCHMARK(BM_FocusToSwitch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
