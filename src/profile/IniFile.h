#pragma once

// A small settings file in the INI form ("[SECTION]" lines, then "KEY=value" lines),
// read and written whole. Keys and sections are compared without regard to case, as
// the desktop's own INI readers do; what the program does not know (other sections,
// keys, comments) is kept when it writes a value.

#include "profile/FileLimits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class IniFile {
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    // The value, or fallback when the file, the section or the key is missing.
    QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Sets the keys of one section (adding the section or the keys where missing) and
    // replaces the file in one write. Values are single lines; false when the file
    // cannot be written or a value holds a line break.
    bool SetValues(const QString& section, const QList<std::pair<QString, QString>>& values);
    bool SetValue(const QString& section, const QString& key, const QString& value) {
        return SetValues(section, {{key, value}});
    }

    // Files beyond this are not read: a settings file is a few lines.
    static constexpr qint64 kMaxBytes = kMaxSettingsFileBytes;

private:
    QStringList ReadLines() const;

    QString m_path;
};
