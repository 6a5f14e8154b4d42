// The built program asked for its report by the service tool 40 times while a process
// holds the tool's name on the bus and never answers. Each request is followed by a
// marker (the identity message with its own number), and the time from posting a
// marker until the window's thread logs it is how long that thread was held up.
// The same markers without the requests (argument 0) show what the machine itself adds.
// Counters:
//   max_ui_delay_ms   longest such time over the 40 markers
//   markers_seen      markers the window's thread handled (40 when none was lost)

#include "ProgramRun.h"
#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>

namespace {

constexpr int kRequests = 40;
const QString kProgramService = QStringLiteral("org.tivrel.Tivrel");
const QString kToolService = QStringLiteral("org.tivrel.VeruZore");
const QString kToolPath = QStringLiteral("/org/tivrel/VeruZore");
const char kRequestName[] = "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
const char kIdentityName[] = "Dorezed A-20D Ivida";

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "ServiceToolStallBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Takes every call and never answers: it lives on a thread whose event loop never runs.
class SilentPeer : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

class StuckThread : public QThread {
public:
    ~StuckThread() override {
        m_release.release();
        wait();
    }

protected:
    void run() override { m_release.acquire(); }

private:
    QSemaphore m_release;
};

void ServiceToolStall(benchmark::State& state) {
    App();
    for (auto _ : state) {
        PrivateBus bus;
        if (bus.Address().isEmpty()) {
            state.SkipWithError("no dbus-daemon");
            return;
        }
        // Connections by name live on in Qt's registry: each run has its own.
        const QString run = QString::number(state.range(0));
        QDBusConnection peer =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("peer") + run);
        StuckThread stuck;
        SilentPeer silent;
        silent.moveToThread(&stuck);
        stuck.start();
        if (!peer.registerVirtualObject(kToolPath, &silent) ||
            !peer.registerService(kToolService)) {
            state.SkipWithError("the silent peer could not take its name");
            return;
        }

        QTemporaryDir runtime;
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = ProgramEnvironment(runtime, home, true);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel"), {});
        QByteArray log;
        const auto pump = [&](int ms) {
            program.waitForReadyRead(ms);
            log += program.readAll();
        };
        QDBusConnection client =
            QDBusConnection::connectToBus(bus.Address(), QStringLiteral("client") + run);
        for (int i = 0; i < 400 && !log.contains("InitWindow"); ++i)
            pump(50);
        for (int i = 0; i < 100 && !client.interface()->isServiceRegistered(kProgramService); ++i)
            pump(50);
        pump(1000); // the first scan's work is done

        const auto post = [&](const char* name, uint wParam, qlonglong lParam) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                kProgramService, QStringLiteral("/org/tivrel/Tivrel"), kProgramService,
                QStringLiteral("PostMessage"));
            call << QString::fromUtf8(name) << wParam << lParam;
            client.call(call, QDBus::Block, 2000);
        };
        qint64 worst = 0;
        int seen = 0;
        // The first marker also waits for what the start left queued; it is not counted.
        for (int i = -1; i < kRequests; ++i) {
            if (state.range(0) != 0)
                post(kRequestName, 0, 0);
            const uint marker = static_cast<uint>(0x100 + i);
            const QByteArray line = QStringLiteral("，%1d1d").arg(marker, 0, 16).toUtf8();
            QElapsedTimer clock;
            clock.start();
            post(kIdentityName, marker, 1);
            while (!log.contains(line) && clock.elapsed() < 5000)
                pump(1);
            if (i < 0)
                continue;
            if (log.contains(line))
                ++seen;
            worst = std::max(worst, clock.elapsed());
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        program.waitForFinished(10000);
        peer.unregisterObject(kToolPath);
        QDBusConnection::disconnectFromBus(peer.name());
        QDBusConnection::disconnectFromBus(client.name());
        state.counters["max_ui_delay_ms"] = static_cast<double>(worst);
        state.counters["markers_seen"] = seen;
    }
}
BENCHMARK(ServiceToolStall)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
