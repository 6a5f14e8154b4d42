#pragma once

// What the benchmarks that run the built program share: the measured window, the
// number of runs, the program's CPU time, wake-ups and resident memory, and an X
// server of their own.

#include "support/Xvfb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace programrun {

constexpr int kSettleSeconds = 5;
constexpr int kDefaultSeconds = 30;
constexpr int kDefaultRuns = 3;

// TIVREL_BENCH_SECONDS shortens or lengthens the measured window.
inline int WindowSeconds() {
    const int seconds = qEnvironmentVariableIntValue("TIVREL_BENCH_SECONDS");
    return seconds > 0 ? seconds : kDefaultSeconds;
}

// TIVREL_BENCH_RUNS sets how many runs a case's median is taken over.
inline int Runs() {
    const int runs = qEnvironmentVariableIntValue("TIVREL_BENCH_RUNS");
    return runs > 0 ? runs : kDefaultRuns;
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// User + system time of a process, in seconds, from /proc; -1 when it is gone.
inline double CpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name (which may hold spaces) start after its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds by thread name (the program names its threads; the window's thread
// carries the program's name).
inline QMap<QString, double> ThreadCpuSeconds(qint64 pid) {
    QMap<QString, double> seconds;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QString name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        seconds[name] += static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong()) /
                         static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

// Context switches of one thread: each is the thread going to sleep or being put off
// the core, so their count is how often it woke.
struct TaskSwitches {
    QString name;
    qint64 count = 0;
};

// Voluntary + involuntary context switches of each of a process's threads, by thread id.
inline QMap<QString, TaskSwitches> ContextSwitches(qint64 pid) {
    QMap<QString, TaskSwitches> tasks;
    const QString dir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(dir + QLatin1Char('/') + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        TaskSwitches& entry = tasks[task];
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                entry.name = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                entry.count += line.mid(24).trimmed().toLongLong();
            else if (line.startsWith("nonvoluntary_ctxt_switches:"))
                entry.count += line.mid(27).trimmed().toLongLong();
        }
    }
    return tasks;
}

// Wake-ups between two readings, by thread name; a thread that started in between counts
// from zero, one that ended is missing.
inline QMap<QString, double> WakeupsByName(const QMap<QString, TaskSwitches>& before,
                                           const QMap<QString, TaskSwitches>& after) {
    QMap<QString, double> wakeups;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        wakeups[it->name] += static_cast<double>(it->count - before.value(it.key()).count);
    return wakeups;
}

inline double Sum(const QMap<QString, double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum;
}

// Resident memory of a process (VmRSS), in MiB; -1 when it is gone.
inline double ResidentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return static_cast<double>(line.mid(6).trimmed().split(' ').value(0).toLongLong()) /
                   1024.0;
    }
    return -1;
}

// An Xvfb of the benchmark's own, at a desktop's size.
class XServer : public Xvfb {
public:
    XServer() : Xvfb(QStringLiteral("1920x1080x24")) {}
    // The program on this server rather than on the offscreen platform.
    void Use(QProcessEnvironment& env) const {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), Display());
    }
};

// tivrel-devsim with its device tree under root, commanded on its standard input.
inline bool StartDevsim(QProcess& devsim, const QString& root) {
    devsim.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim"),
                 {QStringLiteral("--root"), root});
    return devsim.waitForStarted(10000);
}

// The X server a case asks for (none offscreen): nullptr, or why the case cannot run.
inline const char* StartXServer(bool onX, std::unique_ptr<XServer>& server) {
    if (!onX)
        return nullptr;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return "Xvfb is not installed";
    server = std::make_unique<XServer>();
    return server->Display().isEmpty() ? "Xvfb did not start" : nullptr;
}

} // namespace programrun
