#pragma once

// Runs a program to its end from a test: its exit code (-1 when it did not start,
// crashed or ran out of time, then killed) and what it wrote.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramOutcome {
    int code = -1;
    QByteArray out; // with the errors too when the channels are merged
    QByteArray err;
};

inline ProgramOutcome
RunProgram(const QString& program, const QStringList& args,
           const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
           const QString& workingFolder = {}, int timeoutMs = 60000,
           QProcess::ProcessChannelMode channels = QProcess::SeparateChannels) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(channels);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    ProgramOutcome run;
    if (!p.waitForStarted(10000))
        return run;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}
