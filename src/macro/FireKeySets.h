#pragma once

// The four fire-key sets ("ShootData_0.Shoot" … "ShootData_3.Shoot") of a mouse as one
// device memory image.

#include "macro/DeviceMemoryImage.h"

#include <QString>

inline constexpr int kFireKeySetCount = 4;
inline constexpr int kShotsPerSet = 30;
inline constexpr int kEventsPerShot = 6;

// folder + "ShootData_" + set + ".Shoot".
QString FireKeySetPath(const QString& folder, int set);

// The image of the four sets in folder (a missing set is an empty list); no capacity
// check beyond the image's 16-bit size.
DeviceMemoryImage::Result BuildFireKeyImage(const QString& folder);
