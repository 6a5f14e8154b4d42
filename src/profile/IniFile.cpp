#include "profile/IniFile.h"

#include "platform/DebugLog.h"
#include "profile/AtomicFile.h"

#include <QFileInfo>

namespace {

// The section name of a "[name]" line; empty for any other line.
QString SectionOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return {};
    return t.mid(1, t.size() - 2).trimmed();
}

bool IsComment(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

// Splits "key=value"; false for lines without '='.
bool SplitPair(const QString& line, QString* key, QString* value) {
    if (IsComment(line))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

bool Same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList IniFile::ReadLines() const {
    const QFileInfo info(m_path);
    if (!info.isFile())
        return {};
    if (info.size() > kMaxBytes) {
        TIVREL_DEBUG(QStringLiteral("settings file %1 ignored: larger than %2 bytes")
                         .arg(m_path)
                         .arg(kMaxBytes));
        return {};
    }
    QByteArray bytes;
    if (!ReadWholeFile(m_path, &bytes))
        return {};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

QString IniFile::Value(const QString& section, const QString& key, const QString& fallback) const {
    bool inSection = false;
    for (const QString& line : ReadLines()) {
        if (const QString name = SectionOf(line); !name.isEmpty()) {
            inSection = Same(name, section);
            continue;
        }
        QString k;
        QString v;
        if (inSection && SplitPair(line, &k, &v) && Same(k, key))
            return v;
    }
    return fallback;
}

bool IniFile::SetValues(const QString& section, const QList<std::pair<QString, QString>>& values) {
    for (const auto& [key, value] : values) {
        if (key.isEmpty() || key.contains(QLatin1Char('=')) || value.contains(QLatin1Char('\n')) ||
            value.contains(QLatin1Char('\r')))
            return false;
    }
    QStringList lines = ReadLines();
    QList<bool> written(values.size(), false);
    qsizetype sectionEnd = -1; // where missing keys of the section go
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const QString name = SectionOf(lines[i]); !name.isEmpty()) {
            inSection = Same(name, section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        QString k;
        QString v;
        if (!lines[i].trimmed().isEmpty())
            sectionEnd = i + 1;
        if (!SplitPair(lines[i], &k, &v))
            continue;
        for (qsizetype n = 0; n < values.size(); ++n) {
            if (Same(k, values[n].first)) {
                lines[i] = values[n].first + QLatin1Char('=') + values[n].second;
                written[n] = true;
            }
        }
    }
    if (sectionEnd < 0) {
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        sectionEnd = lines.size();
    }
    for (qsizetype n = 0; n < values.size(); ++n) {
        if (!written[n])
            lines.insert(sectionEnd++, values[n].first + QLatin1Char('=') + values[n].second);
    }
    return WriteFileAtomically(m_path,
                               (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}
