#pragma once

// Collects the program's debug lines (from any thread) while it lives, with the
// debug category switched on.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <mutex>

// Debug lines of the program, from any thread.
class DebugLines {
public:
    DebugLines() {
        s_self = this;
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=true"));
        previous_ = qInstallMessageHandler(&DebugLines::Handle);
    }
    ~DebugLines() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QStringLiteral("tivrel.debug=false"));
        s_self = nullptr;
    }
    int Count(const QString& text) {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const QString& l) { return l.contains(text); }));
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (!s_self)
            return;
        const std::lock_guard lock(s_self->mutex_);
        s_self->lines_.append(message);
    }
    static inline DebugLines* s_self = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    QStringList lines_;
};
