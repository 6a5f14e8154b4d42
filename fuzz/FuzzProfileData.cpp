// A profile file as a device page loads it: the device section (completed from the
// factory profile when missing), the records each family's page reads from it, a
// write back, and the light configuration with its custom effect file.
// Input: one selector byte (bits 0-1 the family: mouse, keyboard, headset, plain;
// bits 2-3 the device index), then the file. The same bytes serve as the light
// configuration and as the effect file "effect.light".

#include "FuzzSupport.h"

#include "profile/CKeyboardProfiledata.h"
#include "profile/CMouseProfiledata.h"
#include "profile/HeadsetProfileData.h"
#include "profile/MacroBindings.h"

#include <memory>

namespace {

// A factory profile with a small section for every device index.
const char kFactory[] = R"({"Device":[
 {"LightInfo":{"SelectItem":1,"Light":3,"Speed":2,"Red":255},"KeyList":[{"Assignment":16842752,
  "DefaultAssignment":16842752}]},
 {"LightInfo":{"SelectItem":0}},{"LightInfo":{"SelectItem":0}},{"LightInfo":{"SelectItem":0}}]})";

void ReadFamily(CBasicProfiledata& data, int family) {
    switch (family) {
    case 0: {
        auto& mouse = static_cast<CMouseProfiledata&>(data);
        const std::vector<DpiStage> stages = mouse.GetDpiStages();
        mouse.GetActiveStage();
        const SystemStagesRecord system = mouse.GetSystemStages();
        mouse.SetDpiStages(stages);
        mouse.SetSystemStages(system);
        break;
    }
    case 1: {
        auto& keyboard = static_cast<CKeyboardProfiledata&>(data);
        const KeyboardSystemRecord system = keyboard.GetSystemStages();
        const int group = keyboard.GetCustomGroupIndex();
        const std::vector<KeyColor> colours = keyboard.GetCustomColors(group);
        keyboard.GetCustomColors(0);
        keyboard.GetFrameIntervalTime();
        keyboard.SetSystemStages(system);
        keyboard.SetCustomColors(group, colours);
        break;
    }
    case 2: {
        auto& headset = static_cast<HeadsetProfileData&>(data);
        headset.SetSystemSettings(headset.GetSystemSettings());
        for (int preset = 0; preset <= HeadsetProfileData::kUserPreset + 1; ++preset)
            headset.GetEqBands(preset);
        const QStringList names = headset.GetCustomEqNames();
        for (int i = 0; i <= names.size(); ++i)
            headset.GetCustomEqBands(i);
        headset.RemoveCustomEqPreset(0);
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t selector = fuzz::TakeSelector(data, size);
    const int family = selector & 3;
    const int deviceIndex = (selector >> 2) & 3;
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString folder = fuzz::FreshFolder();
    const QString path = folder + QStringLiteral("profile.Json");
    fuzz::WriteFile(path, bytes);
    fuzz::WriteFile(folder + QStringLiteral("factory.Json"), QByteArray(kFactory));
    fuzz::WriteFile(folder + QStringLiteral("kavro_light.config"), bytes);
    fuzz::WriteFile(folder + QStringLiteral("effect.light"), bytes);

    std::unique_ptr<CBasicProfiledata> profile;
    switch (family) {
    case 0:
        profile = std::make_unique<CMouseProfiledata>();
        break;
    case 1:
        profile = std::make_unique<CKeyboardProfiledata>();
        break;
    case 2:
        profile = std::make_unique<HeadsetProfileData>();
        break;
    default:
        profile = std::make_unique<CBasicProfiledata>();
        break;
    }
    profile->SetDeviceIndex(deviceIndex);
    profile->SetProfilePath(path);
    profile->SetDefaultProfilePath(folder + QStringLiteral("factory.Json"));
    profile->SetLightConfigPath(folder + QStringLiteral("kavro_light.config"));

    profile->LoadSection(path);
    const LightInfo light = profile->GetLightInfo();
    profile->GetAudioLightInfo();
    profile->GetLightList();
    const std::vector<KeyListEntry> keys = profile->GetKeyList();
    ReadFamily(*profile, family);

    profile->LoadLightConfig();
    for (int f = 0; f < 4; ++f)
        profile->CustomEffectNames(f);
    profile->LoadCustomEffectSteps();
    profile->LoadCustomEffectSteps(0);

    // The page writes what it read back, and a deleted macro's bindings go.
    profile->SetLightInfo(light);
    profile->SetKeyList(keys);
    profile->Save();
    profile->LoadSection(path);
    DropMacroBindingInFiles(*profile, {path}, 0);
    return 0;
}
