/*
 * Describes the headset to the generic page code as one static DeviceFamily. A route table sends
 * notifications from named or prefixed controls to HeadsetPage handlers, and a control table lets
 * layouts create the two headset panels. The family also carries an icon prefix and tab masks.
 * Each route adapter casts the page to HeadsetPage and does nothing when the cast fails.
 */
#include "headset/HeadsetFamily.h"

#include "headset/CMagicControlUI.h"
#include "headset/CVoice6533ControlUI.h"
#include "headset/HeadsetPage.h"

namespace {

using Ctx = PageRouteContext;

// Adapts a HeadsetPage handler that takes no arguments to the route signature, dropping the
// message and the route number.
template <void (HeadsetPage::*Handler)()>
void Plain(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (auto* headset = qobject_cast<HeadsetPage*>(&page))
        (headset->*Handler)();
}
// An option that became selected (its peers' deselection says nothing).
template <void (HeadsetPage::*Handler)(int)>
void Chosen(DevicePage& page, TNotifyUI& msg, int n, const Ctx&) {
    auto* headset = qobject_cast<HeadsetPage*>(&page);
    if (headset && msg.pSender && msg.pSender->IsSelected())
        (headset->*Handler)(n);
}
// n is passed on unchecked; SetBand itself ignores values outside 0 to kBandCount - 1.
void OnBand(DevicePage& page, TNotifyUI&, int n, const Ctx&) {
    if (auto* headset = qobject_cast<HeadsetPage*>(&page))
        headset->SetBand(n);
}
// Only two results are told: 0, which SaveUserPreset returns when the name is already listed, and
// a negative result with PresetListWasFull set. Other failures and success stay silent.
void OnSavePreset(DevicePage& page, TNotifyUI&, int, const Ctx& ctx) {
    auto* headset = qobject_cast<HeadsetPage*>(&page);
    if (!headset || !ctx.notice)
        return;
    const int result = headset->SaveUserPreset();
    if (result == 0)
        ctx.notice(QStringLiteral("message_text_5"));
    else if (result < 0 && headset->PresetListWasFull())
        ctx.notice(QStringLiteral("hs6533_presets_full"));
}

constexpr const char* kClick = "click";
constexpr const char* kSelect = "selectchanged";
constexpr const char* kValue = "valuechanged";
constexpr const char* kItemSelect = "itemselect";
constexpr auto N = RouteMatch::Name;
constexpr auto P = RouteMatch::Prefix;

// Each row gives the event kind, how the control name matches, the name or prefix, and the
// handler.
const PageRoute kRoutes[] = {
    {kSelect, P, "6533_eq_option_", &Chosen<&HeadsetPage::ApplyPreset>},
    {kValue, P, "6533_eq_hz_slider_", &OnBand},
    {kItemSelect, N, "custom_eq_name_combo", &Plain<&HeadsetPage::ApplyUserPreset>},
    {kClick, N, "hs_EQ_btn_save", &OnSavePreset},
    {kClick, N, "hs_EQ_btn_delete", &Plain<&HeadsetPage::DeleteUserPreset>},
    {kSelect, N, "6533_MicIn_option", &Plain<&HeadsetPage::ToggleMicMute>},
    {kSelect, N, "6533_MicMoniter_option", &Plain<&HeadsetPage::ToggleMonitorMute>},
    {kValue, N, "6533_MicIn_slider", &Plain<&HeadsetPage::SetMicLevel>},
    {kValue, N, "6533_MicMoniter_slider", &Plain<&HeadsetPage::SetMonitorLevel>},
    {kSelect, N, "magic_enable_option", &Plain<&HeadsetPage::ToggleVoiceChanger>},
    {kSelect, P, "magic_option_", &Chosen<&HeadsetPage::SetVoiceType>},
};

constexpr FamilyControlClass kControls[] = {
    {"CMagicControlUI", &CreateControlOf<CMagicControlUI>},
    {"CVoice6533ControlUI", &CreateControlOf<CVoice6533ControlUI>},
};

constexpr FamilyIcon kIcons[] = {{-1, "hd_device_"}};
// Keys, macros, system, pointer and virtual 7.1 tabs go; voice and effects come.
constexpr unsigned kAbsentTabs = 0x9E;
constexpr unsigned kAudioTabs = 0x60;

const DeviceFamily kHeadset{DEVICE_KIND_HEADSET,
                            "HalvexHS6533Device",
                            &CreateControlOf<HeadsetPage>,
                            kIcons,
                            {kAbsentTabs, kAudioTabs},
                            kRoutes,
                            "headset",
                            nullptr,
                            kControls};

} // namespace

// Returns a reference to the static family, valid for the whole program.
const DeviceFamily& HeadsetFamily() {
    return kHeadset;
}
