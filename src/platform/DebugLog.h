#pragma once

// Diagnostic lines. They go to the "tivrel" logging category at debug level, which is
// off unless switched on (QT_LOGGING_RULES="tivrel.debug=true" or --debug).
// Texts are written as the program's own diagnostics, unchanged.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcTivrel)

namespace tivrel {

inline bool debugEnabled() { return lcTivrel().isDebugEnabled(); }

// Writes one line when the category is on; callers that format costly text
// should test debugEnabled() first or use TIVREL_DEBUG.
void debugLine(const QString& line);

} // namespace tivrel

// Formats the line only when the category is on.
#define TIVREL_DEBUG(expr)                                                                         \
    do {                                                                                           \
        if (::tivrel::debugEnabled())                                                              \
            ::tivrel::debugLine(expr);                                                             \
    } while (0)
