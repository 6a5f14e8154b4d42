#include "platform/MessageBus.h"

namespace tivrel {

QString busObjectPath(const QString& service) {
    QString path = QLatin1Char('/') + service;
    for (QChar& c : path) {
        if (c == QLatin1Char('.'))
            c = QLatin1Char('/');
        else if (c == QLatin1Char('-')) // valid in bus names, not in object paths
            c = QLatin1Char('_');
    }
    return path;
}

} // namespace tivrel
