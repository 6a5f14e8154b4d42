#include "profile/DamagedFiles.h"

#include "platform/DebugLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex g_mutex;
DamagedFileListener g_listener;

} // namespace

void SetDamagedFileListener(DamagedFileListener listener) {
    const std::lock_guard lock(g_mutex);
    g_listener = std::move(listener);
}

QString SetDamagedFileAside(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return {};
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = base;
    for (int n = 2; QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(); ++n)
        copy = base + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, copy)) {
        TIVREL_DEBUG(QStringLiteral("cannot set the damaged file %1 aside").arg(path));
        return {};
    }
    TIVREL_DEBUG(QStringLiteral("damaged file %1 kept as %2").arg(path, copy));
    DamagedFileListener listener;
    {
        const std::lock_guard lock(g_mutex);
        listener = g_listener;
    }
    if (listener)
        listener(path, copy);
    return copy;
}
