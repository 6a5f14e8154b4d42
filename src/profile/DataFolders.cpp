#include "profile/DataFolders.h"

#include "platform/ProgramFolders.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {

std::mutex g_folderMutex;
QString g_dataHomeOverride;
QString g_configHomeOverride;
QString g_defaultDataOverride;

QString WithSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

void SetDataHomeOverride(const QString& folder) {
    const std::lock_guard<std::mutex> lock(g_folderMutex);
    g_dataHomeOverride = folder;
}

QString DataHomeFolder() {
    {
        const std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_dataHomeOverride.isEmpty())
            return WithSlash(g_dataHomeOverride);
    }
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

void SetConfigHomeOverride(const QString& folder) {
    const std::lock_guard<std::mutex> lock(g_folderMutex);
    g_configHomeOverride = folder;
}

QString ConfigHomeFolder() {
    {
        const std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_configHomeOverride.isEmpty())
            return WithSlash(g_configHomeOverride);
    }
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString ProgramConfigFolder() {
    return ConfigHomeFolder() + QStringLiteral("tivrel/");
}

QString ApplicationDataFolder() {
    const QString folder = DataHomeFolder() + QLatin1String(kProductFolderName) + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

QString DeviceDataFolder(const QString& familyFolder) {
    const QString folder = ApplicationDataFolder() + familyFolder + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

QString DeviceDataFolder(int familyIndex) {
    if (familyIndex < 0 || familyIndex >= static_cast<int>(kFamilyFolderNames.size()))
        return QString();
    return DeviceDataFolder(QString::fromLatin1(kFamilyFolderNames[familyIndex]));
}

void SetDefaultDataFolderOverride(const QString& folder) {
    const std::lock_guard<std::mutex> lock(g_folderMutex);
    g_defaultDataOverride = folder;
}

QString DefaultDataFolder() {
    {
        const std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_defaultDataOverride.isEmpty())
            return WithSlash(g_defaultDataOverride);
    }
    return tivrel::Folders().data + QStringLiteral("DefaultData/");
}

QString FactoryProfilePath(const QString& familyFolder) {
    return DefaultDataFolder() + familyFolder + QStringLiteral(".Json");
}
