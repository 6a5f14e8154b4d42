#include "headset/HeadsetFamily.h"

namespace {

constexpr FamilyIcon kIcons[] = {{-1, "hd_device_"}};
// Keys, macros, system and pointer tabs go; voice, effects and virtual 7.1 come.
constexpr unsigned kNoKeyTabs = 0x1E;
constexpr unsigned kAudioTabs = 0xE0;

const DeviceFamily kHeadset{DEVICE_KIND_HEADSET,      nullptr, nullptr,  kIcons,
                            {kNoKeyTabs, kAudioTabs}, {},      "headset"};

} // namespace

const DeviceFamily& HeadsetFamily() {
    return kHeadset;
}
