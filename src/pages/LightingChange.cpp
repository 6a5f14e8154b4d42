#include "pages/LightingChange.h"

#include "pages/CLightControlUI.h"
#include "pages/DevicePage.h"

void CommitLighting(DevicePage& page) {
    page.SaveProfile();
    page.ApplyProfile();
    page.WriteLighting(0);
    page.update();
}

void ChangeLighting(DevicePage& page, const LightInfo& info) {
    if (LightInfo::FromWords(page.GetLightParams()) == info)
        return;
    page.SetInLightSync(false);
    page.SetLightParams(info.ToWords());
    CommitLighting(page);
    if (auto* panel = dynamic_cast<CLightControlUI*>(page.LightingPanel()))
        panel->ShowLightSettings(page.GetLightParams());
}
