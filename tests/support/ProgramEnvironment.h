#pragma once

// The environment the built program runs in under a test or benchmark: a runtime
// folder (private, as the session's is), data and settings folders of its own, the
// offscreen platform, and the debug log when asked for; and its end, whatever state
// a failed test left it in.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <initializer_list>

inline QProcessEnvironment ProgramEnvironment(const QTemporaryDir& runtime,
                                              const QTemporaryDir& home, bool debugLog = false) {
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (debugLog)
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tivrel.debug=true"));
    return env;
}

// Kills what is still running and waits for it.
inline void KillIfRunning(std::initializer_list<QProcess*> processes) {
    for (QProcess* p : processes) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->kill();
        p->waitForFinished(5000);
    }
}

// A --ui-script file in dir with text; its path.
inline QString WriteUiScript(const QTemporaryDir& dir, const QString& text) {
    const QString path = dir.filePath(QStringLiteral("script.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
    return path;
}
