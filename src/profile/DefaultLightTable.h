#pragma once

// The built-in light effects of a page family from "default_light.json": their name
// keys, whether each is offered, the device's code for each, and the light area names.

#include <QList>
#include <QString>
#include <QStringList>

struct DefaultLightTable {
    bool hasEffects = false; // "DefaultLightName"[family] exists
    QStringList effectNames; // language keys
    QList<bool> visible;
    QList<int> codes;      // the mode-code list
    bool hasAreas = false; // "AreaLightName"[family] exists
    QStringList areaNames;
};

// Reads the table of page family familyNumber (keyboard 0, mouse 1, mouse pad 2,
// headset 3) from the file at path; a missing file or family gives empty lists with
// the has-flags false, so callers can keep what they had.
DefaultLightTable ReadDefaultLightTable(const QString& path, int familyNumber);
