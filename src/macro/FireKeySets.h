#pragma once

// The four fire-key sets ("ShootData_0.Shoot" … "ShootData_3.Shoot") of a mouse as one
// device memory image.

#include "macro/DeviceMemoryImage.h"
#include "profile/FileLimits.h"

#include <QList>
#include <QString>

inline constexpr int kFireKeySetCount = 4;
inline constexpr int kShotsPerSet = 30;
inline constexpr int kEventsPerShot = 6;

// folder + "ShootData_" + set + ".Shoot".
QString FireKeySetPath(const QString& folder, int set);

// The image of the four sets in folder (a missing set is an empty list); no capacity
// check beyond the image's 16-bit size.
DeviceMemoryImage::Result BuildFireKeyImage(const QString& folder);

// One shot of a set: a left click, then a horizontal and a vertical move and a pause.
struct FireKeyShot {
    bool left = false; // the horizontal move goes left ("down"), else right
    int x = 0;
    bool up = false; // the vertical move goes up ("down"), else down
    int y = 0;
    int pause = 0; // milliseconds after the vertical move
    friend bool operator==(const FireKeyShot&, const FireKeyShot&) = default;
};

// What one byte of a move and the 16 bits of a pause hold.
inline constexpr int kMaxShotMove = 255;
inline constexpr int kMaxShotPause = 65535;

// Whether the file at path is a set: a JSON object of at most kMaxFireKeySetBytes
// (FileLimits.h) whose "Events" holds the 180 events of 30 shots in the set's shape
// (click, release, two moves, two zero moves).
bool IsFireKeySetFile(const QString& path);
// Shot of the set file; a missing or short file reads as a zero shot.
FireKeyShot ReadFireKeyShot(const QString& path, int shot);
// The set's 30 shots.
QList<FireKeyShot> ReadFireKeyShots(const QString& path);
// Replaces the six events of shot in the set file (moves limited to a byte, the pause
// to 16 bits). False when the file cannot be written.
bool WriteFireKeyShot(const QString& path, int shot, const FireKeyShot& value);
