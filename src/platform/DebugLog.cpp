#include "platform/DebugLog.h"

Q_LOGGING_CATEGORY(lcTivrel, "tivrel", QtInfoMsg)

namespace tivrel {

void debugLine(const QString& line) {
    if (lcTivrel().isDebugEnabled())
        qCDebug(lcTivrel).noquote() << line;
}

} // namespace tivrel
