#pragma once

// What a page asks of the profile panel in its layout ("DeviceProfileItem"): the
// panel lives in a higher module, the page knows it only through this.

#include "device/DeviceCatalog.h"

#include <QString>

class IProfilePanel {
public:
    static constexpr const char* kControlName = "DeviceProfileItem";
    virtual ~IProfilePanel() = default;
    // Loads the device's profile list and selects the stored profile.
    virtual void Setup(DeviceKind kind, const QString& deviceFolder,
                       const QString& factoryPath) = 0;
    virtual QString SelectedId() const = 0;
};
