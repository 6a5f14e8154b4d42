#include "platform/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tivrel {
namespace {
// Relative to <prefix>/bin; the install rules use the same folders.
constexpr char kInstalledData[] = "../share/tivrel";
constexpr char kInstalledLibraries[] = "../lib/tivrel";

QString Slashed(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

ProgramFolders ProgramFolders::From(const QString& binaryFolder) {
    const QDir bin(binaryFolder);
    if (QFileInfo(bin.filePath(QStringLiteral("skin/res.xml"))).isFile())
        return {Slashed(bin.absolutePath()), Slashed(bin.absoluteFilePath(QStringLiteral("SDK")))};
    const QString installed = QDir::cleanPath(bin.absoluteFilePath(QLatin1String(kInstalledData)));
    if (QFileInfo(installed + QStringLiteral("/skin/res.xml")).isFile()) {
        return {Slashed(installed),
                Slashed(QDir::cleanPath(bin.absoluteFilePath(QLatin1String(kInstalledLibraries))))};
    }
    // Neither: the build-tree layout, so that the messages name the expected place.
    return {Slashed(bin.absolutePath()), Slashed(bin.absoluteFilePath(QStringLiteral("SDK")))};
}

const ProgramFolders& Folders() {
    static const ProgramFolders folders =
        ProgramFolders::From(QCoreApplication::applicationDirPath());
    return folders;
}

} // namespace tivrel
