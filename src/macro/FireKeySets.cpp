#include "macro/FireKeySets.h"

#include "macro/MacroFile.h"

QString FireKeySetPath(const QString& folder, int set) {
    return folder + QStringLiteral("ShootData_%1.Shoot").arg(set);
}

DeviceMemoryImage::Result BuildFireKeyImage(const QString& folder) {
    std::vector<DeviceMemoryImage::EventList> lists;
    for (int set = 0; set < kFireKeySetCount; ++set) {
        DeviceMemoryImage::EventList list;
        for (const MacroEvent& e : MacroFile::ReadEvents(FireKeySetPath(folder, set)))
            list.push_back(BuildDeviceEvent(e));
        lists.push_back(std::move(list));
    }
    return DeviceMemoryImage::Build(lists, DeviceMemoryImage::kUnlimited);
}
