#include "app/Families.h"

#include "app/PaletteChooser.h"

#include "headset/HeadsetFamily.h"
#include "keyboard/KeyboardFamily.h"
#include "mouse/MouseFamily.h"
#include "mousepad/MousePadFamily.h"

// One line per family.
void RegisterFamilies() {
    RegisterDeviceFamily(&MouseFamily());
    RegisterDeviceFamily(&KeyboardFamily());
    RegisterDeviceFamily(&MousePadFamily());
    RegisterDeviceFamily(&HeadsetFamily());
    InstallPaletteChooser();
}
