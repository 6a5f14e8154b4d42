#include "mousepad/MousePadFamily.h"

#include "mousepad/MousePadPage.h"

namespace {

// A pad of another variant keeps the images its item was built with.
constexpr FamilyIcon kIcons[] = {{0, "hard_mp_device_"}, {1, "soft_mp_device_"}};
// Keys, macros, system and pointer tabs.
constexpr unsigned kNoKeyTabs = 0x1E;

const DeviceFamily kMousePad{DEVICE_KIND_MOUSE_PAD,
                             "HalvexMousePadDevice",
                             &CreateControlOf<MousePadPage>,
                             kIcons,
                             {kNoKeyTabs, 0},
                             {},
                             "mousepad"};

} // namespace

const DeviceFamily& MousePadFamily() {
    return kMousePad;
}
