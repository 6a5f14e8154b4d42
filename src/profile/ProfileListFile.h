#pragma once

// The list of a device's profiles, "ProfileList.ini" in the device data folder (JSON
// despite its name): names, identifiers that name the profile files, and the selected
// profile. The profile panel keeps its list here; the file is re-read before each change.

#include <QList>
#include <QString>
#include <json/json.h>

struct ProfileListEntry {
    QString name; // "profilename"
    QString id;   // "profileUUID"
    friend bool operator==(const ProfileListEntry&, const ProfileListEntry&) = default;
};

class ProfileListFile {
public:
    static constexpr char kFileName[] = "ProfileList.ini";
    static constexpr int kMaxProfiles = 50;

    // folder ends with '/'; factoryPath is the family's factory profile.
    ProfileListFile(QString folder, QString factoryPath);

    QString Path() const { return m_folder + QLatin1String(kFileName); }

    // The entries. A list that cannot be read is set aside (kept as a damaged copy);
    // a missing, broken or empty list is rebuilt from the profile files in the folder,
    // or, when there are none, with one profile "Profile1" whose file is a copy of the
    // factory profile.
    QList<ProfileListEntry> Load();
    // The entries as the file holds them now (nothing is repaired).
    QList<ProfileListEntry> Entries() const;
    // "profileselect", limited to the list.
    int Selected() const;
    // Stores i as the selected profile; returns its identifier (empty when i is not in
    // the list).
    QString Select(int i);

    // Folder + identifier + ".Json"; empty when the identifier is not a plain file name,
    // so that a list naming "../x" never leads outside the folder.
    QString ProfilePath(int i) const;
    QString ProfilePathOf(const QString& id) const;

    // Appends a profile named name whose file is document (the factory profile when
    // document is null) with the new name and identifier. Returns the identifier, or
    // empty at the 50-profile limit or when a file cannot be written.
    QString Append(const QString& name, const Json::Value& document = Json::Value());
    // Removes profile i and its file (never the last one); the selection moves to the
    // profile before it.
    bool Remove(int i);
    // Stores name as the name of profile i in the list (the profile's own file is the
    // caller's); the selection stays.
    bool Rename(int i, const QString& name);

private:
    static QList<ProfileListEntry> EntriesOf(const Json::Value& list);
    // The profiles whose files are in the folder, oldest first.
    QList<ProfileListEntry> FoundProfiles() const;
    bool WriteList(const QList<ProfileListEntry>& entries, int selected) const;

    QString m_folder;
    QString m_factoryPath;
};
