/*
 * Describes the keyboard family to the generic page code: which notifications from named controls
 * reach which KeyboardPage handler, the icon prefix, a tab mask, the page factory and the family's
 * folder name. Every route goes through one of three adapters, and each adapter first checks with
 * qobject_cast that the page is a KeyboardPage, so a route that reaches any other page does
 * nothing.
 */
#include "keyboard/KeyboardFamily.h"

#include "keyboard/KeyboardPage.h"

namespace {

using Ctx = PageRouteContext;

// Calls a handler that takes no arguments; the notification and the index are ignored.
template <void (KeyboardPage::*Handler)()>
void Plain(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (auto* keyboard = qobject_cast<KeyboardPage*>(&page))
        (keyboard->*Handler)();
}
// An option that became selected (its peers' deselection says nothing).
template <void (KeyboardPage::*Handler)(int)>
void Chosen(DevicePage& page, TNotifyUI& msg, int n, const Ctx&) {
    auto* keyboard = qobject_cast<KeyboardPage*>(&page);
    if (keyboard && msg.pSender && msg.pSender->IsSelected())
        (keyboard->*Handler)(n);
}
// The bright fill passes true and takes the panel's colour; the off fill passes false and fills
// black.
template <bool On> void FillColours(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (auto* keyboard = qobject_cast<KeyboardPage*>(&page))
        keyboard->FillCustomColours(On);
}

constexpr const char* kClick = "click";
constexpr const char* kSelect = "selectchanged";
constexpr const char* kValue = "valuechanged";
// N matches a control's whole name, P only its beginning, as used for the numbered option groups.
constexpr auto N = RouteMatch::Name;
constexpr auto P = RouteMatch::Prefix;

const PageRoute kRoutes[] = {
    {kSelect, P, "polling_rate_option_", &Chosen<&KeyboardPage::OnReportRate>},
    {kSelect, N, "winlockflag_option", &Plain<&KeyboardPage::OnWinLock>},
    {kSelect, N, "wflag_option", &Plain<&KeyboardPage::OnWKey>},
    {kSelect, N, "6flag_option", &Plain<&KeyboardPage::OnSixKey>},
    {kValue, N, "repeat_rate_slider", &Plain<&KeyboardPage::OnRepeatRate>},
    {kSelect, P, "repeat_delay_check_", &Chosen<&KeyboardPage::OnRepeatDelay>},
    {kClick, N, "reset_repeat_btn", &Plain<&KeyboardPage::OnResetRepeat>},
    {kClick, N, "custom_bright_color_btn", &FillColours<true>},
    {kClick, N, "custom_off_color_btn", &FillColours<false>},
};

constexpr FamilyIcon kIcons[] = {{-1, "kb_device_"}};
// A single bit, bit 4, placed in the family's first mask word.
constexpr unsigned kCursorTab = 1u << 4;

const DeviceFamily kKeyboard{DEVICE_KIND_KEYBOARD,
                             "HalvexKeyboardDevice",
                             &CreateControlOf<KeyboardPage>,
                             kIcons,
                             {kCursorTab, 0},
                             kRoutes,
                             "keyboard"};

} // namespace

const DeviceFamily& KeyboardFamily() {
    return kKeyboard;
}
