#pragma once

// Shared by the fuzz targets: the input as Qt bytes, a private scratch folder that
// every input starts empty (the loaders take paths), and input splitting.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A folder of the process's own, emptied for each input so that no input sees what
// an earlier one left; removed at exit. Ends with '/'.
// The loaders sync what they write: in memory that costs nothing.
inline QString FreshFolder() {
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm")
                                    : QDir::tempPath();
    static QTemporaryDir root(base + QStringLiteral("/tivrel-fuzz-XXXXXX"));
    if (!root.isValid())
        std::abort();
    const QString folder = root.filePath(QStringLiteral("run"));
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        std::abort();
    return folder + QLatin1Char('/');
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// Takes the first byte of the input as a selector (0 for an empty input).
inline std::uint8_t TakeSelector(const std::uint8_t*& data, std::size_t& size) {
    if (size == 0)
        return 0;
    --size;
    return *data++;
}

} // namespace fuzz
