#include "app/PrivateFonts.h"

#include "platform/DebugLog.h"

#include <QDir>
#include <QFontDatabase>

int PrivateFonts::Load(const QString& programDir) {
    const QDir dir(programDir);
    for (const char* file : kFontFiles) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            TIVREL_DEBUG(QStringLiteral("font skipped: %1").arg(path));
            continue;
        }
        m_ids.append(id);
    }
    return LoadedCount();
}

void PrivateFonts::Release() {
    while (!m_ids.isEmpty())
        QFontDatabase::removeApplicationFont(m_ids.takeLast());
}
