#include "platform/ProcessTable.h"

#include "platform/ActiveWindow.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace tivrel {

namespace {

// A /proc entry that is a process: digits only.
qint64 PidOfName(const char* name) {
    if (*name == '\0')
        return 0;
    qint64 pid = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

} // namespace

QStringList RunningExecutables(const QString& procRoot) {
    QSet<QString> names;
    if (DIR* dir = ::opendir(procRoot.toLocal8Bit().constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const qint64 pid = PidOfName(entry->d_name);
            // Only what has an executable to read: the user's own programs.
            const QByteArray link =
                (procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/exe"))
                    .toLocal8Bit();
            std::array<char, 8> probe{};
            if (pid > 0 && ::readlink(link.constData(), probe.data(), probe.size()) > 0)
                names.insert(ExecutableOfProcess(pid, procRoot));
        }
        ::closedir(dir);
    }
    QStringList list(names.begin(), names.end());
    list.removeAll(QString());
    list.sort(Qt::CaseInsensitive);
    return list;
}

std::uint64_t ProcessStartTicks(const QString& procRoot, qint64 pid) {
    const QByteArray path =
        (procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"))
            .toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::array<char, 1024> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size() - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    // The name (field 2) may hold blanks and parentheses: count from its last ')'.
    const char* end = std::strrchr(buffer.data(), ')');
    if (!end)
        return 0;
    const char* field = end + 1;
    // Field 3 follows the ')'; field 22 is 19 fields further on.
    for (int i = 3; i < 22 && field; ++i) {
        field = std::strchr(field + 1, ' ');
    }
    return field ? std::strtoull(field + 1, nullptr, 10) : 0;
}

ProcessTable::ProcessTable(QString procRoot) : m_root(std::move(procRoot)) {}

void ProcessTable::SetNames(QSet<QString> names) {
    if (names == m_names)
        return;
    m_names = std::move(names);
    m_known.clear();
}

bool ProcessTable::Refresh() {
    ++m_pass;
    bool changed = false;
    if (DIR* dir = ::opendir(m_root.toLocal8Bit().constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const qint64 pid = PidOfName(entry->d_name);
            if (pid <= 0)
                continue;
            auto [it, added] = m_known.try_emplace(pid);
            it->second.pass = m_pass;
            if (!added)
                continue;
            Known& known = it->second;
            known.executable = ExecutableOfProcess(pid, m_root);
            known.chosen = m_names.contains(known.executable);
            if (known.chosen) {
                known.started = ProcessStartTicks(m_root, pid);
                changed = true;
            }
        }
        ::closedir(dir);
    }
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->second.pass == m_pass) {
            ++it;
            continue;
        }
        changed = changed || it->second.chosen;
        it = m_known.erase(it);
    }
    return changed;
}

std::vector<RunningProcess> ProcessTable::Chosen() const {
    std::vector<RunningProcess> chosen;
    for (const auto& [pid, known] : m_known) {
        if (known.chosen)
            chosen.push_back({pid, known.executable, known.started});
    }
    return chosen;
}

} // namespace tivrel
