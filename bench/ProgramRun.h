#pragma once

// What the benchmarks that run the built program share: the measured window and the
// program's CPU time.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

namespace programrun {

constexpr int kSettleSeconds = 5;
constexpr int kDefaultSeconds = 30;

// TIVREL_BENCH_SECONDS shortens or lengthens the measured window.
inline int WindowSeconds() {
    const int seconds = qEnvironmentVariableIntValue("TIVREL_BENCH_SECONDS");
    return seconds > 0 ? seconds : kDefaultSeconds;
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

// tivrel-devsim with its device tree under root, commanded on its standard input.
inline bool StartDevsim(QProcess& devsim, const QString& root) {
    devsim.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim"),
                 {QStringLiteral("--root"), root});
    return devsim.waitForStarted(10000);
}

} // namespace programrun
