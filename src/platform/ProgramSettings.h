#pragma once

// The program's own settings file (QSettings, in the XDG config home).

#include <QSettings>

namespace tivrel {

inline QSettings ProgramSettings() {
    return QSettings(QStringLiteral("tivrel"), QStringLiteral("tivrel"));
}

} // namespace tivrel
