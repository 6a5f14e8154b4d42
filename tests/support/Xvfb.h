#pragma once

// An Xvfb of the test's (or benchmark's) own on a free display (the server picks it and
// says which on its standard output once it takes connections).

#include <QProcess>
#include <QStandardPaths>
#include <QString>

class Xvfb {
public:
    explicit Xvfb(const QString& screen = QStringLiteral("640x480x24")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-screen"), QStringLiteral("0"), screen});
        if (!m_server.waitForStarted(10000))
            return;
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~Xvfb() {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Empty when Xvfb is not installed or did not start.
    const QString& Display() const { return m_display; }
    qint64 Pid() const { return m_server.processId(); }

private:
    QProcess m_server;
    QString m_display;
};
