#pragma once

// Every data file is replaced whole: the bytes go to a temporary file in the same
// folder, reach the disk, and only then take the old file's name. A crash or power
// loss during a save leaves either the old or the new file, never a torn one.

#include "profile/FileLimits.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Replaces the file at path with data. Returns false (and leaves the old file as it
// was) when the folder is not writable or the disk refuses the data. A plain file that
// holds data already is left as it is.
bool WriteFileAtomically(const QString& path, const QByteArray& data);

// Told of every save that failed (a read-only or full data folder), on the thread
// that tried it, so that the user hears of it; each later save tries again. Empty: none.
using SaveFailureListener = std::function<void(const QString& path)>;
void SetSaveFailureListener(SaveFailureListener listener);

// Reads a whole file; false when it cannot be opened or read, and when it is not a
// plain file of at most maxBytes (a pipe or device node in its place would hold the
// caller up or never end).
bool ReadWholeFile(const QString& path, QByteArray* data, qint64 maxBytes = kMaxDataFileBytes);

// Copies source over destination with WriteFileAtomically; false when the source
// cannot be read or the destination not written.
bool CopyFileAtomically(const QString& source, const QString& destination);

// Removes what an interrupted save left behind in folder and its subfolders (down to
// depth levels): files named like a temporary of WriteFileAtomically ("NAME.EXT."
// and six letters or digits). Only while no save can be under way, i.e. by the one
// running copy at start. Returns how many were removed.
int RemoveLeftoverTemporaries(const QString& folder, int depth = 2);
