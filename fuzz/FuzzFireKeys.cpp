// A fire-key set file as the fire-key panel and the device write use it: the check
// that a chosen file is a set, the shots read from it, one shot written back, and
// the device image of the folder's four sets.
// Input: the set file "ShootData_0.Shoot".

#include "FuzzSupport.h"

#include "macro/FireKeySets.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString folder = fuzz::FreshFolder();
    const QString path = FireKeySetPath(folder, 0);
    fuzz::WriteFile(path, fuzz::Bytes(data, size));

    IsFireKeySetFile(path);
    const QList<FireKeyShot> shots = ReadFireKeyShots(path);
    if (shots.size() != kShotsPerSet)
        std::abort();
    ReadFireKeyShot(path, -1);
    ReadFireKeyShot(path, kShotsPerSet);
    const DeviceMemoryImage::Result image = BuildFireKeyImage(folder);
    if (image.overflow < 0 || image.bytes.size() > DeviceMemoryImage::kMaxImageSize)
        std::abort();

    // The panel writes a shot as it shows it; it reads back within the field limits.
    const FireKeyShot shot = shots.front();
    if (WriteFireKeyShot(path, 1, shot)) {
        const FireKeyShot back = ReadFireKeyShot(path, 1);
        FireKeyShot expected = shot;
        expected.x = std::clamp(shot.x, 0, kMaxShotMove);
        expected.y = std::clamp(shot.y, 0, kMaxShotMove);
        expected.pause = std::clamp(shot.pause, 0, kMaxShotPause);
        if (!(back == expected))
            std::abort();
    }
    return 0;
}
