#pragma once

// Identifiers of profiles, macros and custom effects: the local time as
// "%d_%02d_%02d_%02d_%02d_%02d_%03d". They name files, so each one handed out must
// be unused, and one read from a file must be a plain name before it becomes a path.

#include <QDateTime>
#include <QString>

#include <functional>

// The id text of a moment.
QString FormatTimestampId(const QDateTime& time);

// A new id, later than every id this process handed out before (so two calls within
// one millisecond differ), and for which taken(id) is false when taken is given.
QString MakeTimestampId(const std::function<bool(const QString&)>& taken = {});

// A new id for which folder + id + suffix does not exist yet.
QString MakeTimestampId(const QString& folder, const QString& suffix);

// Whether text may stand for a file's base name inside a data folder: 1 to 64
// characters out of letters, digits, '_', '-', '{' and '}'. Anything that could
// climb out of the folder (separators, "..", drive or absolute paths) fails.
bool IsSafeFileId(const QString& text);

// folder + id + suffix, or an empty path when id is not a safe file id.
QString IdFilePath(const QString& folder, const QString& id, const QString& suffix);
