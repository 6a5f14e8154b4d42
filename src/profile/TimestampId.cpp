/*
 * Turns local times into millisecond-precision ids that name files. It hands out ids that strictly
 * increase across calls in this process and skips any id the caller reports as taken. It also
 * checks ids read back from files before joining them into paths.
 */
#include "profile/TimestampId.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

#include <mutex>

namespace {

std::mutex g_idMutex;
// Time of the id last returned. It is guarded by g_idMutex and stays invalid until the first call.
QDateTime g_lastIssued;

} // namespace

QString FormatTimestampId(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("%d_%02d_%02d_%02d_%02d_%02d_%03d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

QString MakeTimestampId(const std::function<bool(const QString&)>& taken) {
    const std::lock_guard<std::mutex> lock(g_idMutex);
    QDateTime time = QDateTime::currentDateTime();
    // Keeps ids strictly increasing: a second call in the same millisecond as one that issued .005
    // gets .006.
    if (g_lastIssued.isValid() && time <= g_lastIssued)
        time = g_lastIssued.addMSecs(1);
    QString id = FormatTimestampId(time);
    // A clock set back or a file from another machine: step on to the next free one.
    while (taken && taken(id)) {
        time = time.addMSecs(1);
        id = FormatTimestampId(time);
    }
    g_lastIssued = time;
    return id;
}

QString MakeTimestampId(const QString& folder, const QString& suffix) {
    // The lambda captures folder and suffix by reference, which is fine because it only runs
    // inside this call.
    return MakeTimestampId(
        [&](const QString& id) { return QFileInfo::exists(folder + id + suffix); });
}

bool IsSafeFileId(const QString& text) {
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '{' || u == '}';
        if (!ok)
            return false;
    }
    return true;
}

QString IdFilePath(const QString& folder, const QString& id, const QString& suffix) {
    if (!IsSafeFileId(id))
        return QString();
    return folder + id + suffix;
}
