#pragma once

// What the benchmarks that run the built program share: the measured window and the
// program's CPU time.

#include <QByteArray>
#include <QFile>
#include <QList>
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

// tivrel-devsim with its device tree under root, commanded on its standard input.
inline bool StartDevsim(QProcess& devsim, const QString& root) {
    devsim.start(QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim"),
                 {QStringLiteral("--root"), root});
    return devsim.waitForStarted(10000);
}

} // namespace programrun
