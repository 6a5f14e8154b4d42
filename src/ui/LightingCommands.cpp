/*
 * Turns the lighting panel's notifications into changes of the selected page's settings. Each
 * public handler passes a lambda to Change (plain lighting) or ChangeAudio (music mode). These
 * find the page's panel, refuse while the page takes no changes, copy the current settings, and
 * let the lambda edit the copy while it reads or updates the panel. Only when the copy differs is
 * it stored back and committed through CommitLighting. For plain changes, kTriggers decides
 * whether the page first leaves lighting sync; audio changes never touch sync and always end with
 * the panel showing the resulting settings.
 */
#include "ui/LightingCommands.h"

#include "pages/DevicePage.h"
#include "pages/LightingChange.h"
#include "platform/DebugLog.h"

#include <functional>

namespace LightingCommands {

namespace {

// One row per Trigger: whether a change of that kind takes the page out of lighting sync.
struct TriggerRow {
    Trigger trigger;
    bool leavesSync;
};

// Swatch, AlternateMode and CustomGroup keep the sync; every other listed trigger leaves it.
// LeavesSync scans this table in order, so a Trigger without a row falls to its default there.
constexpr TriggerRow kTriggers[] = {
    {Trigger::Mode, true},         {Trigger::Brightness, true},  {Trigger::Speed, true},
    {Trigger::Direction, true},    {Trigger::MultiColour, true}, {Trigger::Swatch, false},
    {Trigger::Palette, true},      {Trigger::ColourEdit, true},  {Trigger::AlternateMode, false},
    {Trigger::CustomGroup, false},
};

// Whether the page may take a change now; otherwise the panel shows its settings again.
bool Usable(DevicePage* page, CLightControlUI* panel) {
    // A null page, or a page whose lighting panel is not a CLightControlUI (PanelOf then gives
    // null), refuses the change.
    if (!page || !panel)
        return false;
    if (page->TakesChanges())
        return true;
    // The refusal is logged and the page's panels are shown again from its stored settings, so the
    // control the user just moved falls back to what the page holds.
    TIVREL_DEBUG(QStringLiteral("lighting change ignored: the device has not been read yet"));
    page->RefreshPanels();
    return false;
}

// The page stores, applies, sends and shows the changed settings.
void Commit(DevicePage* page) {
    CommitLighting(*page);
}

void Change(DevicePage* page, Trigger trigger,
            const std::function<void(LightInfo&, CLightControlUI&)>& change) {
    CLightControlUI* panel = PanelOf(page);
    if (!Usable(page, panel))
        return;
    // Sync is left before the settings are compared, so even a change that turns out to be the
    // same value, such as picking the mode already selected, still ends sync.
    if (LeavesSync(trigger))
        page->SetInLightSync(false);
    // The page keeps its settings as words; FromWords and ToWords convert to and from LightInfo,
    // and before stays unmodified for the equality test below.
    const LightInfo before = LightInfo::FromWords(page->GetLightParams());
    LightInfo info = before;
    // The lambda may also update the panel (mode selection, direction options, colour boxes)
    // before the comparison, so the panel changes even when nothing is sent.
    change(info, *panel);
    // The same value again (Return, then leaving the box) sends nothing.
    if (info == before)
        return;
    page->SetLightParams(info.ToWords());
    Commit(page);
}

// A new colour: no cycling, and the panel's edits, check and palette follow.
void TakeColour(LightInfo& info, CLightControlUI& panel, BYTE r, BYTE g, BYTE b) {
    info.red = r;
    info.green = g;
    info.blue = b;
    // colourful 0 turns colour cycling off, and SetMultiColour(false) unticks the panel's check so
    // the panel and info agree.
    info.colourful = 0;
    panel.SetMultiColour(false);
    panel.SetPanelColour(r, g, b);
}

void ChangeAudio(DevicePage* page,
                 const std::function<void(AudioLightInfo&, CLightControlUI&)>& change) {
    CLightControlUI* panel = PanelOf(page);
    if (!Usable(page, panel))
        return;
    // Music settings are a struct of their own, taken and stored whole rather than as words, and
    // their changes never leave sync.
    const AudioLightInfo before = page->GetAudioLightInfo();
    AudioLightInfo info = before;
    change(info, *panel);
    if (info != before) {
        page->SetAudioLightInfo(info);
        Commit(page);
    }
    // Runs whether or not anything changed, so the panel is always redrawn from info, including
    // after an edit that produced the stored value again.
    panel->ShowAudioSettings(info);
}

// The colour being edited of the music settings; a new foreground stops its cycling.
void SetEditedAudioColour(AudioLightInfo& info, BYTE r, BYTE g, BYTE b) {
    // colorTypeFlags 1 means the foreground is being edited; any other value writes the
    // background. Only a foreground change clears sevenColorFlags, so the background can change
    // while the foreground keeps cycling.
    if (info.colorTypeFlags == 1) {
        info.fgRed = r;
        info.fgGreen = g;
        info.fgBlue = b;
        info.sevenColorFlags = 0;
    } else {
        info.bkRed = r;
        info.bkGreen = g;
        info.bkBlue = b;
    }
}

} // namespace

// Linear search over kTriggers; a trigger with no row counts as leaving sync.
bool LeavesSync(Trigger trigger) {
    for (const TriggerRow& row : kTriggers) {
        if (row.trigger == trigger)
            return row.leavesSync;
    }
    return true;
}

CLightControlUI* PanelOf(DevicePage* page) {
    // dynamic_cast gives null when the page's lighting panel is of another type, which Usable and
    // the callers treat as no panel.
    return page ? dynamic_cast<CLightControlUI*>(page->LightingPanel()) : nullptr;
}

void OnModeSelected(DevicePage* page) {
    Change(page, Trigger::Mode, [](LightInfo& info, CLightControlUI& panel) {
        // The selected index is applied to the panel again; std::max clamps a negative index to
        // mode 0, e.g. -1 is stored as 0.
        const int mode = panel.SelectedMode();
        panel.SelectMode(mode);
        info.mode = static_cast<BYTE>(std::max(mode, 0));
    });
}

void OnBrightness(DevicePage* page) {
    Change(page, Trigger::Brightness, [](LightInfo& info, CLightControlUI& panel) {
        // The slider's value is narrowed to a BYTE for the settings.
        info.brightness = static_cast<BYTE>(panel.Brightness());
    });
}

void OnSpeed(DevicePage* page) {
    Change(page, Trigger::Speed, [](LightInfo& info, CLightControlUI& panel) {
        info.speed = static_cast<BYTE>(panel.Speed());
    });
}

void OnDirection(DevicePage* page, int flag) {
    Change(page, Trigger::Direction, [flag](LightInfo& info, CLightControlUI& panel) {
        // The direction options on the panel are set to agree with the flag as well.
        info.direction = static_cast<BYTE>(flag);
        panel.SetDirection(flag);
    });
}

void OnMultiColour(DevicePage* page) {
    Change(page, Trigger::MultiColour, [](LightInfo& info, CLightControlUI& panel) {
        info.colourful = panel.MultiColour() ? 1 : 0;
    });
}

void OnSwatch(DevicePage* page, int n) {
    Change(page, Trigger::Swatch, [n](LightInfo& info, CLightControlUI& panel) {
        // SwatchColour gives a packed DWORD; RedOf, GreenOf and BlueOf split it into the three
        // bytes TakeColour stores.
        const DWORD c = panel.SwatchColour(n);
        TakeColour(info, panel, CLightControlUI::RedOf(c), CLightControlUI::GreenOf(c),
                   CLightControlUI::BlueOf(c));
    });
}

void OnPaletteChanged(DevicePage* page) {
    Change(page, Trigger::Palette, [](LightInfo& info, CLightControlUI& panel) {
        const DWORD c = panel.PaletteColour();
        TakeColour(info, panel, CLightControlUI::RedOf(c), CLightControlUI::GreenOf(c),
                   CLightControlUI::BlueOf(c));
    });
}

void OnColourEdit(DevicePage* page) {
    Change(page, Trigger::ColourEdit, [](LightInfo& info, CLightControlUI& panel) {
        // TakeColourEdits gives the three colour boxes' values in the order red, green, blue.
        const std::array<BYTE, 3> rgb = panel.TakeColourEdits();
        TakeColour(info, panel, rgb[0], rgb[1], rgb[2]);
    });
}

void OnAlternateMode(DevicePage* page) {
    Change(page, Trigger::AlternateMode, [](LightInfo& info, CLightControlUI& panel) {
        // A negative selection (nothing chosen) is clamped to 0 before narrowing, e.g. -1 becomes
        // 0.
        info.zzccLedMode = static_cast<BYTE>(std::max(panel.SelectedAlternateMode(), 0));
    });
}

void OnCustomGroup(DevicePage* page) {
    // The page is captured because choosing a group also loads that group's data into the page
    // before the group index is stored in info.
    Change(page, Trigger::CustomGroup, [page](LightInfo& info, CLightControlUI& panel) {
        const int group = std::max(panel.SelectedCustomGroup(), 0);
        page->LoadCustomGroup(group);
        info.customGroup = static_cast<BYTE>(group);
    });
}

void OnAudioRead(DevicePage* page, bool takeColour) {
    ChangeAudio(page, [takeColour](AudioLightInfo& info, CLightControlUI& panel) {
        // The panel fills info from its own controls; takeColour says whether the shown colour is
        // read as well.
        panel.ReadAudioSettings(takeColour, &info);
    });
}

void OnAudioPalette(DevicePage* page) {
    ChangeAudio(page, [](AudioLightInfo& info, CLightControlUI& panel) {
        // The palette's colour goes to whichever colour the music settings are editing, foreground
        // or background.
        const DWORD c = panel.AudioPaletteColour();
        SetEditedAudioColour(info, CLightControlUI::RedOf(c), CLightControlUI::GreenOf(c),
                             CLightControlUI::BlueOf(c));
    });
}

void OnAudioEdit(DevicePage* page) {
    ChangeAudio(page, [](AudioLightInfo& info, CLightControlUI& panel) {
        // The music colour boxes' values, as red, green, blue.
        const std::array<BYTE, 3> rgb = panel.TakeAudioColourEdits();
        SetEditedAudioColour(info, rgb[0], rgb[1], rgb[2]);
    });
}

void OnAudioSwatch(DevicePage* page, int n) {
    ChangeAudio(page, [n](AudioLightInfo& info, CLightControlUI& panel) {
        // The music swatch n's packed colour, split and stored like the palette's.
        const DWORD c = panel.AudioSwatchColour(n);
        SetEditedAudioColour(info, CLightControlUI::RedOf(c), CLightControlUI::GreenOf(c),
                             CLightControlUI::BlueOf(c));
    });
}

void OnCloseBackground(DevicePage* page) {
    ChangeAudio(page, [](AudioLightInfo& info, CLightControlUI&) {
        // Only the background channels are zeroed; when it is already black ChangeAudio sends
        // nothing but still redraws the panel.
        info.bkRed = 0;
        info.bkGreen = 0;
        info.bkBlue = 0;
    });
}

} // namespace LightingCommands
