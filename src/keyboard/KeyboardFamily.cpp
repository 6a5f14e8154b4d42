#include "keyboard/KeyboardFamily.h"

namespace {

constexpr FamilyIcon kIcons[] = {{-1, "kb_device_"}};
constexpr unsigned kCursorTab = 1u << 4;

const DeviceFamily kKeyboard{DEVICE_KIND_KEYBOARD, nullptr, nullptr, kIcons, {kCursorTab, 0}, {}};

} // namespace

const DeviceFamily& KeyboardFamily() {
    return kKeyboard;
}
