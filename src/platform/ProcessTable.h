#pragma once

// The running programs of a chosen set of names, from /proc. A pass lists the process
// ids and reads only those it has not seen before (their executable, and the start
// time of those with a chosen name); processes that ended are dropped. Cheap enough
// to repeat every few seconds, and not run at all by its owner when nothing is chosen.

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tivrel {

struct RunningProcess {
    qint64 pid = 0;
    QString executable;
    std::uint64_t started = 0; // clock ticks after boot (/proc/PID/stat, field 22)
};

class ProcessTable {
public:
    explicit ProcessTable(QString procRoot = QStringLiteral("/proc"));

    // The executable names that count; a change forgets what was read, so that the
    // next pass looks at every process again.
    void SetNames(QSet<QString> names);
    // One pass; true when the chosen processes changed since the last one.
    bool Refresh();
    // The chosen processes of the last pass, in no particular order.
    std::vector<RunningProcess> Chosen() const;
    // Every process seen in the last pass.
    int ProcessCount() const { return static_cast<int>(m_known.size()); }

private:
    struct Known {
        std::uint64_t pass = 0;
        bool chosen = false;
        QString executable;
        std::uint64_t started = 0;
    };

    QString m_root;
    QSet<QString> m_names;
    std::unordered_map<qint64, Known> m_known;
    std::uint64_t m_pass = 0;
};

// The executable names of the processes in procRoot, each once, sorted; kernel threads
// (no executable) left out.
QStringList RunningExecutables(const QString& procRoot = QStringLiteral("/proc"));

// Field 22 of "/proc/PID/stat" (the start time); 0 when unreadable.
std::uint64_t ProcessStartTicks(const QString& procRoot, qint64 pid);

} // namespace tivrel
