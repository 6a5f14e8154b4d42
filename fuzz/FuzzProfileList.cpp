// A device folder's profile list as the profile panel reads and changes it. The
// list is rebuilt from the folder's profile files when it cannot be read: the input
// is also one of them.
// Input: the list file ("ProfileList.ini"); the same bytes are a profile file.

#include "FuzzSupport.h"

#include "profile/ProfileListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString folder = fuzz::FreshFolder();
    fuzz::WriteFile(folder + QLatin1String(ProfileListFile::kFileName), bytes);
    fuzz::WriteFile(folder + QStringLiteral("20260101000000000.Json"), bytes);
    fuzz::WriteFile(folder + QStringLiteral("factory.Json"), QByteArray(R"({"Device":[{}]})"));

    ProfileListFile list(folder, folder + QStringLiteral("factory.Json"));
    list.Entries();
    const int selected = list.Selected();
    const QList<ProfileListEntry> entries = list.Load();
    if (entries.isEmpty() || entries.size() > ProfileListFile::kMaxProfiles)
        std::abort();
    if (selected < 0 || selected >= ProfileListFile::kMaxProfiles)
        std::abort();
    // Every path the list hands out stays in the folder.
    for (int i = 0; i < entries.size(); ++i) {
        const QString path = list.ProfilePath(i);
        if (!path.isEmpty() && !path.startsWith(folder))
            std::abort();
    }
    list.Select(list.Selected());
    list.Rename(0, QStringLiteral("renamed"));
    list.Append(QStringLiteral("added"));
    list.Remove(0);
    return 0;
}
