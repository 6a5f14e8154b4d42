#include "mouse/MouseFamily.h"

#include "mouse/MousePage.h"

namespace {

using Ctx = PageRouteContext;

template <void (MousePage::*Handler)(int)>
void Indexed(DevicePage& page, TNotifyUI&, int n, const Ctx&) {
    if (auto* mouse = qobject_cast<MousePage*>(&page))
        (mouse->*Handler)(n);
}
template <void (MousePage::*Handler)()> void Plain(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (auto* mouse = qobject_cast<MousePage*>(&page))
        (mouse->*Handler)();
}
void DpiColour(DevicePage& page, TNotifyUI&, int n, const Ctx& ctx) {
    if (auto* mouse = qobject_cast<MousePage*>(&page))
        mouse->OnDpiColourClicked(n, ctx.window);
}
void MirrorSlider(DevicePage&, TNotifyUI&, int n, const Ctx& ctx) {
    MousePage::OnKavroSliderMoved(ctx.manager, n);
}
void MirrorEdit(DevicePage&, TNotifyUI&, int n, const Ctx& ctx) {
    MousePage::OnKavroEditConfirmed(ctx.manager, n);
}

constexpr const char* kClick = "click";
constexpr const char* kSelect = "selectchanged";
constexpr const char* kValue = "valuechanged";
constexpr const char* kMoveValue = "movevaluechanged";
constexpr const char* kKillFocus = "killfocus";
constexpr const char* kReturn = "return";
constexpr auto N = RouteMatch::Name;
constexpr auto P = RouteMatch::Prefix;

const PageRoute kRoutes[] = {
    {kClick, P, "DPI_color_option_", &DpiColour},
    {kSelect, P, "DPI_enable_check_", &Indexed<&MousePage::OnDpiEnableClicked>},
    {kSelect, P, "DPI_select_check_", &Indexed<&MousePage::OnDpiSelectClicked>},
    {kSelect, P, "polling_rate_option_", &Indexed<&MousePage::OnPollingRateClicked>},
    {kSelect, P, "mouse_device_seting_option_", &Indexed<&MousePage::ShowMouseSettingPage>},
    {kSelect, N, "pointer_precision_check", &Plain<&MousePage::OnPointerPrecisionClicked>},
    {kSelect, N, "scrolls_page_check", &Plain<&MousePage::OnScrollsPageClicked>},
    {kValue, P, "DPI_slider_", &Indexed<&MousePage::OnDpiSliderChanged>},
    {kValue, N, "pointer_speed_slider", &Plain<&MousePage::OnPointerSpeedChanged>},
    {kValue, N, "scroll_speed_slider", &Plain<&MousePage::OnScrollSpeedChanged>},
    {kValue, N, "double_click_slider", &Plain<&MousePage::OnDoubleClickChanged>},
    {kMoveValue, P, "kavro_DPI_slider_", &MirrorSlider},
    {kMoveValue, P, "DPI_slider_", &Indexed<&MousePage::OnDpiSliderChanged>},
    {kKillFocus, P, "kavro_DPI_edit_", &MirrorEdit},
    {kKillFocus, P, "DPI_edit_", &Indexed<&MousePage::OnDpiEditConfirmed>},
    {kReturn, P, "DPI_edit_", &Indexed<&MousePage::OnDpiEditConfirmed>},
    {kReturn, P, "kavro_DPI_edit_", &MirrorEdit},
};

constexpr FamilyIcon kIcons[] = {{-1, "ms_device_"}};

const DeviceFamily kMouse{
    DEVICE_KIND_MOUSE, "HalvexMouseDevice", &CreateControlOf<MousePage>, kIcons, {}, kRoutes,
};

} // namespace

const DeviceFamily& MouseFamily() {
    return kMouse;
}
