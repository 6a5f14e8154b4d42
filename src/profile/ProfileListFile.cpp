#include "profile/ProfileListFile.h"

#include "profile/DamagedFiles.h"
#include "profile/JsonFile.h"
#include "profile/TimestampId.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kProfileSuffix = QStringLiteral(".Json");

// An entry names a profile only with a text name and identifier; anything else in
// the list (a number, a null, an object without them) is no profile.
bool IsProfileEntry(const Json::Value& entry) {
    return JsonAt(entry, "profilename").isString() && JsonAt(entry, "profileUUID").isString();
}

} // namespace

ProfileListFile::ProfileListFile(QString folder, QString factoryPath)
    : m_folder(std::move(folder)), m_factoryPath(std::move(factoryPath)) {
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

QList<ProfileListEntry> ProfileListFile::Entries() const {
    return EntriesOf(ReadJsonFile(Path(), kMaxProfileListBytes));
}

QList<ProfileListEntry> ProfileListFile::EntriesOf(const Json::Value& list) {
    const Json::Value& profiles = JsonAt(list, "profilelist");
    QList<ProfileListEntry> entries;
    // A list is never longer than the program lets it grow, however long the file.
    for (Json::ArrayIndex i = 0; i < JsonCount(profiles) && entries.size() < kMaxProfiles; ++i) {
        if (IsProfileEntry(profiles[i]))
            entries.append({JsonText(JsonAt(profiles[i], "profilename")),
                            JsonText(JsonAt(profiles[i], "profileUUID"))});
    }
    return entries;
}

bool ProfileListFile::WriteList(const QList<ProfileListEntry>& entries, int selected) const {
    Json::Value list(Json::objectValue);
    Json::Value& profiles = list["profilelist"] = Json::Value(Json::arrayValue);
    for (const ProfileListEntry& e : entries) {
        Json::Value entry(Json::objectValue);
        entry["profilename"] = JsonString(e.name);
        entry["profileUUID"] = JsonString(e.id);
        entry["profileislink"] = 0;
        entry["profilelinkmame"] = "";
        profiles.append(entry);
    }
    list["profileselect"] = selected < 0 ? 0 : selected;
    return WriteJsonFile(Path(), list);
}

QList<ProfileListEntry> ProfileListFile::Load() {
    const Json::Value list = ReadJsonFile(Path(), kMaxProfileListBytes);
    QList<ProfileListEntry> entries = EntriesOf(list);
    if (!entries.isEmpty())
        return entries;
    // A list that is there but cannot be read is kept, and the profiles it named are
    // found again from their own files; only without any is a new one made.
    if (!list.isObject())
        SetDamagedFileAside(Path()); // nothing when there is no list yet
    entries = FoundProfiles();
    if (!entries.isEmpty()) {
        WriteList(entries, 0);
        return entries;
    }
    // The list is written first; the profile file follows it.
    const QString id = MakeTimestampId(m_folder, kProfileSuffix);
    entries.append({QStringLiteral("Profile1"), id});
    WriteList(entries, 0);
    Json::Value profile = ReadJsonFile(m_factoryPath, kMaxProfileBytes);
    if (!profile.isObject())
        profile = Json::Value(Json::objectValue);
    profile["profilename"] = "Profile1";
    profile["profileUUID"] = JsonString(id);
    WriteJsonFile(ProfilePathOf(id), profile);
    return entries;
}

QList<ProfileListEntry> ProfileListFile::FoundProfiles() const {
    QList<ProfileListEntry> found;
    // Identifiers are creation times, so the name order is the order they were made in.
    const QStringList names = QDir(m_folder).entryList({QLatin1Char('*') + kProfileSuffix},
                                                       QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        if (found.size() >= kMaxProfiles)
            break;
        const QString id = name.chopped(kProfileSuffix.size());
        if (ProfilePathOf(id).isEmpty() || !name.endsWith(kProfileSuffix))
            continue;
        const Json::Value profile = ReadJsonFile(m_folder + name, kMaxProfileBytes);
        if (!profile.isObject())
            continue;
        const QString profileName = JsonText(JsonAt(profile, "profilename"));
        found.append({profileName.isEmpty() ? id : profileName, id});
    }
    return found;
}

int ProfileListFile::Selected() const {
    const Json::Value list = ReadJsonFile(Path(), kMaxProfileListBytes);
    const Json::Value& profiles = JsonAt(list, "profilelist");
    const auto count = static_cast<std::int64_t>(JsonCount(profiles));
    // The whole number as written: a negative or over-long one must not wrap into range.
    const Json::Value& value = JsonAt(list, "profileselect");
    const std::int64_t selected = value.isInt64() ? value.asInt64() : 0;
    if (selected < 0 || selected >= count ||
        !IsProfileEntry(profiles[static_cast<Json::ArrayIndex>(selected)]))
        return 0;
    // Its place among the entries that are profiles (see Entries).
    int place = 0;
    for (Json::ArrayIndex i = 0; i < static_cast<Json::ArrayIndex>(selected); ++i)
        place += IsProfileEntry(profiles[i]) ? 1 : 0;
    return place < kMaxProfiles ? place : 0;
}

QString ProfileListFile::Select(int i) {
    const QList<ProfileListEntry> entries = Entries();
    if (i < 0 || i >= entries.size())
        return QString();
    WriteList(entries, i);
    return entries[i].id;
}

QString ProfileListFile::ProfilePathOf(const QString& id) const {
    return IdFilePath(m_folder, id, kProfileSuffix);
}

QString ProfileListFile::ProfilePath(int i) const {
    const QList<ProfileListEntry> entries = Entries();
    if (i < 0 || i >= entries.size())
        return QString();
    return ProfilePathOf(entries[i].id);
}

QString ProfileListFile::Append(const QString& name, const Json::Value& document) {
    QList<ProfileListEntry> entries = Entries();
    if (entries.size() >= kMaxProfiles)
        return QString();
    const QString id = MakeTimestampId([&](const QString& candidate) {
        if (QFileInfo::exists(m_folder + candidate + kProfileSuffix))
            return true;
        for (const ProfileListEntry& e : entries)
            if (e.id == candidate)
                return true;
        return false;
    });
    Json::Value profile =
        document.isNull() ? ReadJsonFile(m_factoryPath, kMaxProfileBytes) : document;
    if (!profile.isObject())
        profile = Json::Value(Json::objectValue);
    profile["profilename"] = JsonString(name);
    profile["profileUUID"] = JsonString(id);
    const int selected = Selected();
    entries.append({name, id});
    if (!WriteList(entries, selected) || !WriteJsonFile(ProfilePathOf(id), profile))
        return QString();
    return id;
}

bool ProfileListFile::Remove(int i) {
    QList<ProfileListEntry> entries = Entries();
    if (i < 0 || i >= entries.size() || entries.size() < 2)
        return false;
    const QString path = ProfilePathOf(entries[i].id);
    if (!path.isEmpty())
        QFile::remove(path);
    entries.removeAt(i);
    return WriteList(entries, i > 0 ? i - 1 : 0);
}

bool ProfileListFile::Rename(int i, const QString& name) {
    QList<ProfileListEntry> entries = Entries();
    if (i < 0 || i >= entries.size())
        return false;
    const int selected = Selected();
    entries[i].name = name;
    return WriteList(entries, selected);
}
