#include "mouse/MouseFamily.h"

#include "mouse/MousePage.h"
#include "mouse/MouseSettings.h"
#include "pages/CShootControlUI.h"

#include <QFileInfo>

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

// --- Fire-key panel ---------------------------------------------------------------------------

CShootControlUI* ShootPanelOf(DevicePage& page) {
    auto* mouse = qobject_cast<MousePage*>(&page);
    return mouse ? mouse->ShootPanel() : nullptr;
}
// An option that became selected (its peers' deselection says nothing).
bool BecameSelected(const TNotifyUI& msg) {
    return msg.pSender && msg.pSender->IsSelected();
}
void ShootSet(DevicePage& page, TNotifyUI& msg, int n, const Ctx&) {
    if (CShootControlUI* panel = ShootPanelOf(page); panel && BecameSelected(msg)) {
        panel->SelectGun(n);
        panel->ShowBullet();
    }
}
void ShootShot(DevicePage& page, TNotifyUI& msg, int n, const Ctx&) {
    if (CShootControlUI* panel = ShootPanelOf(page); panel && BecameSelected(msg))
        panel->SelectBullet(n);
}
template <int Step> void ShootStep(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (CShootControlUI* panel = ShootPanelOf(page))
        panel->SelectBullet(panel->CurrentBullet() + Step);
}
void ShootXCheck(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (CShootControlUI* panel = ShootPanelOf(page)) {
        panel->UpdateXText();
        panel->SaveBullet();
    }
}
void ShootYCheck(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (CShootControlUI* panel = ShootPanelOf(page)) {
        panel->UpdateYText();
        panel->SaveBullet();
    }
}
void ShootEdit(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (CShootControlUI* panel = ShootPanelOf(page))
        panel->SaveBullet();
}
void ShootReset(DevicePage& page, TNotifyUI&, int, const Ctx&) {
    if (CShootControlUI* panel = ShootPanelOf(page))
        panel->ResetGun(panel->CurrentGun());
}
constexpr char kShootFilter[] = "Shoot Files(*.shoot)";
void ShootImport(DevicePage& page, TNotifyUI&, int, const Ctx& ctx) {
    CShootControlUI* panel = ShootPanelOf(page);
    if (!panel || !ctx.openFile)
        return;
    const QString path = ctx.openFile(QString::fromLatin1(kShootFilter));
    if (!path.isEmpty() && panel->ImportGun(path) == CShootControlUI::ImportResult::NotASet &&
        ctx.notice)
        ctx.notice(QStringLiteral("shoot_import_refused"));
}
void ShootExport(DevicePage& page, TNotifyUI&, int, const Ctx& ctx) {
    CShootControlUI* panel = ShootPanelOf(page);
    if (!panel || !ctx.saveFile)
        return;
    QString path = ctx.saveFile(QString::fromLatin1(kShootFilter));
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".shoot");
    panel->ExportGun(path);
}
void ShootWrite(DevicePage& page, TNotifyUI&, int, const Ctx& ctx) {
    auto* mouse = qobject_cast<MousePage*>(&page);
    if (!mouse)
        return;
    // The outcome comes back from the device worker; a failure is told once.
    auto notice = ctx.notice;
    mouse->WriteFireKeyImage([notice](bool written) {
        if (!written && notice)
            notice(QStringLiteral("shoot_write_failed"));
    });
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
    {kSelect, P, "shoot_gun_op_", &ShootSet},
    {kSelect, P, "bullet_op_", &ShootShot},
    {kClick, N, "bullet_selected_prev", &ShootStep<-1>},
    {kClick, N, "bullet_selected_next", &ShootStep<1>},
    {kSelect, N, "bullet_x_check", &ShootXCheck},
    {kSelect, N, "bullet_y_check", &ShootYCheck},
    {kKillFocus, N, "bullet_x_eidt", &ShootEdit},
    {kKillFocus, N, "bullet_y_eidt", &ShootEdit},
    {kKillFocus, N, "bullet_delay_eidt", &ShootEdit},
    {kReturn, N, "bullet_x_eidt", &ShootEdit},
    {kReturn, N, "bullet_y_eidt", &ShootEdit},
    {kReturn, N, "bullet_delay_eidt", &ShootEdit},
    {kClick, N, "shootdate_save_btn", &ShootWrite},
    {kClick, N, "shootdate_reset_btn", &ShootReset},
    {kClick, N, "shootdate_import_btn", &ShootImport},
    {kClick, N, "shootdate_export_btn", &ShootExport},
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
    "mouse",           &MouseSettings(),
};

} // namespace

const DeviceFamily& MouseFamily() {
    return kMouse;
}
