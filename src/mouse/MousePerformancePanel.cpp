/*
 * Binds the mouse page's named controls to the profile's DPI stages, report rate and pointer
 * settings, and passes changes on to the mouse and the desktop. Each control is looked up by name
 * through the injected Finder on every use, and any control that is not found is skipped. Refresh
 * paints the controls from the profile. The user handlers and the Apply* entry points first pass
 * TakesChanges, which refuses and repaints until the protocol is Ready; they then update the
 * controls, write the changed stages or system record into the profile, save it and send the
 * performance block. Pointer settings are stored in the profile and pushed to a desktop pointer
 * object, which is created for the session on first use if none was handed in. The colour chooser
 * hook is a single static shared by every panel.
 */
#include "mouse/MousePerformancePanel.h"

#include "platform/DebugLog.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CSliderUI.h"
#include "uikit/CTabLayoutUI.h"

#include <QColorDialog>
#include <QSlider>

#include <algorithm>

namespace {

// Property under which SetThumb records the image it last applied, so a repeat call is skipped and
// ThumbImage can read the image back.
constexpr char kThumbProperty[] = "thumbimage";
// Alpha byte forced onto button colours so that a stage's RGB always shows fully opaque.
constexpr UIColor kOpaque = 0xFF000000;

// A function-local static, so one hook serves every panel. It is empty until SetColourChooser
// fills it, and OnColourClicked falls back to ChooseWithDialog while it is empty.
MousePerformancePanel::ColourChooser& ChooserSlot() {
    static MousePerformancePanel::ColourChooser chooser;
    return chooser;
}

// An invalid colour from the dialog means the user cancelled, so chosen is left untouched and
// false is returned.
bool ChooseWithDialog(QWidget* owner, QColor initial, QColor* chosen) {
    const QColor colour = QColorDialog::getColor(initial, owner);
    if (!colour.isValid())
        return false;
    *chosen = colour;
    return true;
}

// Control names are a prefix plus a decimal number, e.g. ("DPI_slider_", 3) gives "DPI_slider_3".
QString Indexed(const QString& prefix, int n) {
    return prefix + QString::number(n);
}

void SetThumb(CSliderUI* slider, const QString& image) {
    // The style sheet is rebuilt only when the image actually changes, so StageRefresh can call
    // this on every update cheaply.
    if (slider->property(kThumbProperty).toString() == image)
        return;
    slider->setProperty(kThumbProperty, image);
    // The image name is resolved to a file path by the resource manager and placed in the handle's
    // style sheet.
    const QString path = CResourceManager::GetInstance()->GetImagePath(image);
    slider->GetSlider()->setStyleSheet(
        QStringLiteral("QSlider::handle:horizontal { image: url(%1); background: transparent; "
                       "border: none; width: 16px; height: 16px; margin: -6px 0; }")
            .arg(path));
}

// Packs the stage's 8-bit channels as 0xAARRGGBB with full alpha: red 255, green 128, blue 0 gives
// 0xFFFF8000.
UIColor ButtonColourOf(const DpiStage& s) {
    return kOpaque | UIColor{s.red} << 16 | UIColor{s.green} << 8 | UIColor{s.blue};
}

} // namespace

// The profile and protocol are held by reference and must outlive the panel. Both callbacks are
// consulted anew on every call, so their answers may change between calls.
MousePerformancePanel::MousePerformancePanel(Finder find, CMouseProfiledata& profile,
                                             MouseProtocol& protocol, ReceiverPath receiverPath)
    : m_find(std::move(find)), m_profile(profile), m_protocol(protocol),
      m_receiverPath(std::move(receiverPath)) {}

// Assigning an empty function here makes OnColourClicked use the system dialog again.
void MousePerformancePanel::SetColourChooser(ColourChooser chooser) {
    ChooserSlot() = std::move(chooser);
}

// A null slider, or one never passed to SetThumb, gives an empty string.
QString MousePerformancePanel::ThumbImage(const CSliderUI* slider) {
    return slider ? slider->property(kThumbProperty).toString() : QString();
}

// dynamic_cast yields null both for an unknown name and for a control of another type, so callers
// treat a wrong-typed control like a missing one.
template <class T> T* MousePerformancePanel::Find(const QString& name) const {
    return dynamic_cast<T*>(m_find(name));
}

template <class T> T* MousePerformancePanel::Find(const QString& prefix, int n) const {
    return Find<T>(Indexed(prefix, n));
}

// Rebuilt from the protocol's info block on each call, so DPI conversions follow whatever the
// mouse last reported.
DpiSensor MousePerformancePanel::Sensor() const {
    return DpiSensor::FromInfoBlock(m_protocol.InfoBlock());
}

// A missing option reads as unchecked; in the same way, SliderValue reads a missing slider as 0.
bool MousePerformancePanel::IsChecked(const QString& name) const {
    const auto* option = Find<COptionUI>(name);
    return option && option->IsSelected();
}

int MousePerformancePanel::SliderValue(const QString& name) const {
    const auto* slider = Find<CSliderUI>(name);
    return slider ? slider->GetValue() : 0;
}

// --- Showing the profile ----------------------------------------------------------------------

int MousePerformancePanel::StageValueFromSlider(int n) const {
    const auto* slider = Find<CSliderUI>(QStringLiteral("DPI_slider_"), n);
    if (!slider)
        return 0;
    // The slider position is rounded onto the DPI grid and then converted to the stored form for
    // the current sensor.
    return dpistage::StoredValue(dpistage::RoundDpi(slider->GetValue()), Sensor());
}

int MousePerformancePanel::StageValueFromEdit(int n) const {
    const auto* edit = Find<CEditUI>(QStringLiteral("DPI_edit_"), n);
    if (!edit)
        return 0;
    // The edit text is parsed into a DPI and converted with the same sensor as the slider, without
    // rounding to the grid.
    return dpistage::StoredValue(dpistage::DpiFromText(edit->GetText()), Sensor());
}

void MousePerformancePanel::StageRefresh(int n, int stored) {
    // Compared with the profile's active stage, so the thumb image and select box follow the
    // profile rather than the controls.
    const bool active = n == m_profile.GetActiveStage();
    // The DPI the mouse uses, on the slider's 200-DPI grid.
    const int dpi =
        dpistage::RoundDpi(dpistage::ShownDpi(static_cast<WORD>(std::max(stored, 0)), Sensor()));
    // The slider, select box and edit box are each optional. The slider's thumb marks whether this
    // row is the active stage.
    if (auto* slider = Find<CSliderUI>(QStringLiteral("DPI_slider_"), n)) {
        slider->SetValue(dpi);
        SetThumb(slider, QLatin1String(active ? kActiveThumb : kOtherThumb));
    }
    if (auto* select = Find<COptionUI>(QStringLiteral("DPI_select_check_"), n))
        select->Selected(active);
    if (auto* edit = Find<CEditUI>(QStringLiteral("DPI_edit_"), n))
        edit->SetText(QString::number(dpi));
    // The enable locks depend on the active stage and the enable boxes, so they are recomputed
    // after every row update.
    UpdateEnableLocks();
}

// Changes the active stage only in memory; the callers save and send afterwards.
void MousePerformancePanel::SelectActiveStage(int n) {
    m_profile.SetActiveStage(n);
    for (int i = 0; i < kStageCount; ++i) {
        if (auto* select = Find<COptionUI>(QStringLiteral("DPI_select_check_"), i))
            select->Selected(i == n);
    }
    UpdateEnableLocks();
}

void MousePerformancePanel::ShowStageEnabled(int n, bool enabled) {
    if (auto* row = Find<CControlUI>(QStringLiteral("DPI_layout_"), n))
        row->SetEnabled(enabled);
    if (auto* box = Find<COptionUI>(QStringLiteral("DPI_enable_check_"), n))
        box->Selected(enabled);
    UpdateEnableLocks();
}

// Runs in two passes: the first counts the selected enable boxes, the second decides each box. A
// box stays usable only if it is not the active stage's, is not the only selected one, and the
// mouse has been read. For example, with boxes 2 and 5 on and stage 2 active, box 2 is locked and
// box 5 stays usable; with only box 5 on, box 5 is locked.
void MousePerformancePanel::UpdateEnableLocks() {
    std::vector<COptionUI*> boxes;
    int selected = 0;
    for (int n = 0; n < kStageCount; ++n) {
        auto* box = Find<COptionUI>(QStringLiteral("DPI_enable_check_"), n);
        boxes.push_back(box);
        // A missing box counts as unselected but still takes its slot, so boxes[n] lines up with
        // stage n.
        selected += box && box->IsSelected() ? 1 : 0;
    }
    const int active = m_profile.GetActiveStage();
    for (int n = 0; n < kStageCount; ++n) {
        COptionUI* box = boxes[static_cast<std::size_t>(n)];
        if (!box)
            continue;
        const bool lastOne = selected == 1 && box->IsSelected();
        const bool usable = n != active && !lastOne && m_protocol.Ready();
        // The enabled state is set only when it differs from the wanted one.
        if (box->IsEnabled() != usable)
            box->SetEnabled(usable);
    }
}

void MousePerformancePanel::ShowReportRate(int n) {
    // An out-of-range index shows the first option, matching ReportRateHz's fallback.
    if (n < 0 || n >= kRateCount)
        n = 0;
    for (int i = 0; i < kRateCount; ++i) {
        if (auto* option = Find<COptionUI>(QStringLiteral("polling_rate_option_"), i))
            option->Selected(i == n);
    }
}

void MousePerformancePanel::ShowSettingPage(int n) {
    // n is clamped against the tab count before the options are marked, so the marked option
    // always names the page that was selected.
    if (auto* tabs = Find<CTabLayoutUI>(QStringLiteral("mouse_device_seting_layout"))) {
        // The option of the page actually shown is the one marked.
        if (n < 0 || n >= tabs->GetCount())
            n = 0;
        tabs->SelectItem(n);
    }
    auto* options = Find<CContainerUI>(QStringLiteral("mouse_option_layout"));
    if (!options)
        return;
    const QString wanted = Indexed(QStringLiteral("mouse_device_seting_option_"), n);
    for (int i = 0; i < options->GetCount(); ++i) {
        // Only children of class "Option" are touched: the one named
        // mouse_device_seting_option_<n>, compared case-insensitively, is selected and the others
        // are cleared.
        auto* option = qobject_cast<COptionUI*>(options->GetItemAt(i));
        if (option && option->GetClass() == QLatin1String("Option"))
            option->Selected(option->GetName().compare(wanted, Qt::CaseInsensitive) == 0);
    }
}

void MousePerformancePanel::Refresh() {
    const std::vector<DpiStage> stages = m_profile.GetDpiStages();
    for (int n = 0; n < kStageCount; ++n) {
        if (static_cast<std::size_t>(n) >= stages.size()) {
            // A stage the profile lacks is an empty, switched-off stage.
            ShowStageEnabled(n, false);
            continue;
        }
        const DpiStage& stage = stages[static_cast<std::size_t>(n)];
        ShowStageEnabled(n, stage.active != 0);
        StageRefresh(n, stage.dpiX);
        if (auto* colour = Find<CControlUI>(QStringLiteral("DPI_color_option_"), n))
            colour->SetBkColor(ButtonColourOf(stage));
    }
    const SystemStagesRecord system = m_profile.GetSystemStages();
    // The receiver path decides which of the record's two rate indices is shown.
    ShowReportRate(m_receiverPath() ? system.ReceiverRateIndex() : system.CableRateIndex());
    // Device controls stay disabled until the protocol reports Ready.
    EnableDeviceControls(m_protocol.Ready());
    // The desktop values are read only on the first Refresh after construction or after
    // SetDesktopPointer, so later refreshes keep whatever the user has changed since.
    if (!m_desktopShown)
        ShowDesktopPointer();
}

bool MousePerformancePanel::TakesChanges() {
    if (m_protocol.Ready())
        return true;
    // Before the profile and the mouse are read a change would save a cut-down
    // profile and send zeros: the controls go back to what they showed.
    TIVREL_DEBUG(QStringLiteral("change ignored: the mouse has not been read yet"));
    // Repainting from the profile undoes the user's change on screen.
    Refresh();
    return false;
}

void MousePerformancePanel::EnableDeviceControls(bool enabled) {
    // Enable boxes are not in this list; UpdateEnableLocks handles them and also checks Ready.
    for (const char* prefix :
         {"DPI_slider_", "DPI_edit_", "DPI_select_check_", "DPI_color_option_"}) {
        for (int n = 0; n < kStageCount; ++n) {
            if (auto* control = Find<CControlUI>(QString::fromLatin1(prefix), n);
                control && control->IsEnabled() != enabled)
                control->SetEnabled(enabled);
        }
    }
    for (int n = 0; n < kRateCount; ++n) {
        if (auto* option = Find<CControlUI>(QStringLiteral("polling_rate_option_"), n);
            option && option->IsEnabled() != enabled)
            option->SetEnabled(enabled);
    }
}

void MousePerformancePanel::SetDesktopPointer(std::unique_ptr<DesktopPointer> desktop) {
    m_desktop = std::move(desktop);
    // Clearing the flag makes the next Refresh read the new object's values.
    m_desktopShown = false;
}

void MousePerformancePanel::ShowDesktopPointer() {
    m_desktopShown = true;
    // Created lazily for the running session when none was handed in.
    if (!m_desktop)
        m_desktop = DesktopPointer::ForSession();
    const PointerCapabilities can = m_desktop->Capabilities();
    const PointerValues values = m_desktop->Read();
    // One reason text is shared by every unavailable control; an empty key gives controls without
    // a tool text.
    const QString why = can.unavailableTextKey.isEmpty()
                            ? QString()
                            : CResourceManager::GetInstance()->GetText(can.unavailableTextKey);
    auto showSlider = [&](const char* name, bool available, const std::optional<int>& value) {
        auto* slider = Find<CSliderUI>(QString::fromLatin1(name));
        if (!slider)
            return;
        // A value the desktop did not return leaves the control's value as it was, but its
        // availability and tool text are still set.
        if (value)
            slider->SetValue(*value);
        slider->SetEnabled(available);
        slider->SetToolTip(available ? QString() : why);
    };
    auto showBox = [&](const char* name, bool available, const std::optional<bool>& value) {
        auto* box = Find<COptionUI>(QString::fromLatin1(name));
        if (!box)
            return;
        if (value)
            box->Selected(*value);
        box->SetEnabled(available);
        box->SetToolTip(available ? QString() : why);
    };
    showSlider("pointer_speed_slider", can.speed, values.speed);
    showBox("pointer_precision_check", can.precision, values.precision);
    showSlider("scroll_speed_slider", can.wheelLines, values.wheelLines);
    showBox("scrolls_page_check", can.scrollPage, values.scrollPage);
    showSlider("double_click_slider", can.doubleClick, values.doubleClick);
}

void MousePerformancePanel::ApplyToDesktop(const PointerValues& values) {
    if (!m_desktop)
        m_desktop = DesktopPointer::ForSession();
    // A refusal is only logged; the profile has already been saved by the caller.
    if (!m_desktop->Apply(values))
        TIVREL_DEBUG(QStringLiteral("the desktop did not take the pointer settings"));
}

// --- The user's changes --------------------------------------------------------------------

std::vector<DpiStage> MousePerformancePanel::StagesReaching(int n) {
    std::vector<DpiStage> stages = m_profile.GetDpiStages();
    // Pads the list with default-constructed stages, e.g. a profile holding 4 stages and n = 6
    // yields 7 entries, so indexing stage n is always in range.
    if (stages.size() < static_cast<std::size_t>(n) + 1)
        stages.resize(static_cast<std::size_t>(n) + 1);
    return stages;
}

void MousePerformancePanel::SaveAndSend(const std::vector<DpiStage>& stages) {
    // The stages go into the profile before the protocol call.
    m_profile.SetDpiStages(stages);
    m_protocol.SaveAndSendPerformance();
}

void MousePerformancePanel::SetStageDpi(int n, int stored) {
    std::vector<DpiStage> stages = StagesReaching(n);
    DpiStage& stage = stages[static_cast<std::size_t>(n)];
    // The same stored value is used for both axes.
    stage.dpiX = static_cast<WORD>(stored);
    stage.dpiY = static_cast<WORD>(stored);
    SaveAndSend(stages);
}

void MousePerformancePanel::OnSliderChanged(int n) {
    // Readiness is checked before n is validated, so even an out-of-range call repaints while the
    // mouse is unread.
    if (!TakesChanges())
        return;
    if (n < 0 || n >= kStageCount || !Find<CSliderUI>(QStringLiteral("DPI_slider_"), n))
        return;
    // The value is read back from the control and repainted, so the slider snaps to the grid and
    // the edit box shows the rounded DPI before anything is sent.
    const int v = StageValueFromSlider(n);
    StageRefresh(n, v);
    SetStageDpi(n, v);
}

void MousePerformancePanel::OnEditConfirmed(int n) {
    if (!TakesChanges())
        return;
    if (n < 0 || n >= kStageCount || !Find<CEditUI>(QStringLiteral("DPI_edit_"), n))
        return;
    const int v = StageValueFromEdit(n);
    StageRefresh(n, v);
    // Return and then leaving the field confirm the same value: it is sent once.
    const std::vector<DpiStage> stages = m_profile.GetDpiStages();
    const auto i = static_cast<std::size_t>(n);
    // If the profile already holds v on both axes, nothing is saved or sent; e.g. a Return
    // followed by leaving the field sends one write.
    if (i < stages.size() && stages[i].dpiX == v && stages[i].dpiY == v)
        return;
    SetStageDpi(n, v);
}

void MousePerformancePanel::OnEnableClicked(int n) {
    if (!TakesChanges())
        return;
    auto* box = Find<COptionUI>(QStringLiteral("DPI_enable_check_"), n);
    if (n < 0 || n >= kStageCount || !box)
        return;
    // The box has already toggled when this runs, so its state is the state the user wants.
    const bool enabled = box->IsSelected();
    ShowStageEnabled(n, enabled);
    std::vector<DpiStage> stages = StagesReaching(n);
    stages[static_cast<std::size_t>(n)].active = enabled ? 1 : 0;
    SaveAndSend(stages);
}

void MousePerformancePanel::OnSelectClicked(int n) {
    if (!TakesChanges())
        return;
    if (n < 0 || n >= kStageCount)
        return;
    // The profile's active stage is set first. Then each stage that has a slider is re-read and
    // repainted, which moves the active thumb, and the whole list is sent.
    SelectActiveStage(n);
    std::vector<DpiStage> stages = StagesReaching(n);
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // A stage without a slider keeps its value rather than taking 0.
        if (!Find<CSliderUI>(QStringLiteral("DPI_slider_"), static_cast<int>(i)))
            continue;
        const int v = StageValueFromSlider(static_cast<int>(i));
        StageRefresh(static_cast<int>(i), v);
        stages[i].dpiX = static_cast<WORD>(v);
    }
    SaveAndSend(stages);
}

void MousePerformancePanel::OnColourClicked(int n, QWidget* owner) {
    if (!TakesChanges())
        return;
    auto* button = Find<CControlUI>(QStringLiteral("DPI_color_option_"), n);
    if (n < 0 || n >= kStageCount || !button)
        return;
    const ColourChooser& hook = ChooserSlot();
    QColor chosen;
    // The button's current colour, forced opaque, is the chooser's starting value.
    const QColor initial = CControlUI::ToQColor(button->GetBkColor() | kOpaque);
    const bool accepted =
        hook ? hook(owner, initial, &chosen) : ChooseWithDialog(owner, initial, &chosen);
    if (accepted)
        TakeStageColour(n, chosen);
}

void MousePerformancePanel::TakeStageColour(int n, const QColor& colour) {
    std::vector<DpiStage> stages = StagesReaching(n);
    DpiStage& stage = stages[static_cast<std::size_t>(n)];
    // Only the RGB channels are kept; alpha is dropped.
    stage.red = static_cast<BYTE>(colour.red());
    stage.green = static_cast<BYTE>(colour.green());
    stage.blue = static_cast<BYTE>(colour.blue());
    if (auto* button = Find<CControlUI>(QStringLiteral("DPI_color_option_"), n))
        button->SetBkColor(ButtonColourOf(stage));
    // Colour changes save the profile and write the performance block directly, instead of going
    // through SaveAndSend.
    m_profile.SetDpiStages(stages);
    m_profile.Save();
    m_protocol.WritePerformanceBlock(0);
}

void MousePerformancePanel::OnPollingRateClicked(int n) {
    if (!TakesChanges())
        return;
    if (n < 0 || n >= kRateCount)
        n = 0;
    ShowReportRate(n);
    SystemStagesRecord system = m_profile.GetSystemStages();
    // Only the index for the path in use is changed; the other path's index is kept.
    if (m_receiverPath())
        system.SetReceiverRateIndex(static_cast<WORD>(n));
    else
        system.SetCableRateIndex(static_cast<WORD>(n));
    m_profile.SetSystemStages(system);
    m_profile.Save();
    m_protocol.WritePerformanceBlock(0);
}

// System settings are saved to the file only; these handlers do not go through TakesChanges, so
// they act even before the mouse is read.
void MousePerformancePanel::StoreSystem(const SystemStagesRecord& record) {
    m_profile.SetSystemStages(record);
    m_profile.Save();
}

void MousePerformancePanel::OnPointerSpeedChanged() {
    SystemStagesRecord system = m_profile.GetSystemStages();
    const int speed = SliderValue(QStringLiteral("pointer_speed_slider"));
    system.SetMouseSpeed(static_cast<WORD>(speed));
    StoreSystem(system);
    // Only the changed field is filled in, so the desktop receives just the speed.
    ApplyToDesktop({.speed = speed});
}

void MousePerformancePanel::OnPointerPrecisionClicked() {
    SystemStagesRecord system = m_profile.GetSystemStages();
    const bool precision = IsChecked(QStringLiteral("pointer_precision_check"));
    system.SetPointerPrecision(precision ? 1 : 0);
    StoreSystem(system);
    ApplyToDesktop({.precision = precision});
}

void MousePerformancePanel::OnScrollSpeedChanged() {
    // Moving the scroll slider turns page scrolling off in the box, the profile and the desktop.
    if (auto* page = Find<COptionUI>(QStringLiteral("scrolls_page_check")))
        page->Selected(false);
    SystemStagesRecord system = m_profile.GetSystemStages();
    const int lines = SliderValue(QStringLiteral("scroll_speed_slider"));
    system.SetWheelLines(static_cast<WORD>(lines));
    system.SetScrollPage(0);
    StoreSystem(system);
    ApplyToDesktop({.wheelLines = lines, .scrollPage = false});
}

void MousePerformancePanel::OnScrollsPageClicked() {
    // Both values are read before anything is written, and the controls are set back to those same
    // values.
    const bool byPage = IsChecked(QStringLiteral("scrolls_page_check"));
    const int lines = SliderValue(QStringLiteral("scroll_speed_slider"));
    SystemStagesRecord system = m_profile.GetSystemStages();
    system.SetScrollPage(byPage ? 1 : 0);
    system.SetWheelLines(static_cast<WORD>(lines));
    if (auto* page = Find<COptionUI>(QStringLiteral("scrolls_page_check")))
        page->Selected(byPage);
    if (auto* slider = Find<CSliderUI>(QStringLiteral("scroll_speed_slider")))
        slider->SetValue(lines);
    StoreSystem(system);
    ApplyToDesktop({.wheelLines = lines, .scrollPage = byPage});
}

void MousePerformancePanel::OnDoubleClickChanged() {
    SystemStagesRecord system = m_profile.GetSystemStages();
    const int doubleClick = SliderValue(QStringLiteral("double_click_slider"));
    system.SetDoubleClickTime(static_cast<WORD>(doubleClick));
    StoreSystem(system);
    ApplyToDesktop({.doubleClick = doubleClick});
}

// --- Changes from other programs ------------------------------------------------------------

namespace {

// A negative or past-the-end n gives a default stage, so these readers never index out of range.
DpiStage StageOf(const std::vector<DpiStage>& stages, int n) {
    // A stage the profile lacks is an empty, switched-off stage.
    return n >= 0 && static_cast<std::size_t>(n) < stages.size()
               ? stages[static_cast<std::size_t>(n)]
               : DpiStage{};
}

} // namespace

int MousePerformancePanel::StageDpi(int n) const {
    const DpiStage stage = StageOf(m_profile.GetDpiStages(), n);
    // Converts the stored dpiX the same way as StageRefresh, so the result matches what the slider
    // shows.
    return dpistage::RoundDpi(dpistage::ShownDpi(stage.dpiX, Sensor()));
}

bool MousePerformancePanel::StageEnabled(int n) const {
    return StageOf(m_profile.GetDpiStages(), n).active != 0;
}

QColor MousePerformancePanel::StageColour(int n) const {
    const DpiStage stage = StageOf(m_profile.GetDpiStages(), n);
    return QColor(stage.red, stage.green, stage.blue);
}

QList<int> MousePerformancePanel::ReportRatesHz() const {
    QList<int> rates;
    for (int i = 0; i < kRateCount; ++i) {
        const auto* option = Find<CControlUI>(QStringLiteral("polling_rate_option_"), i);
        // Rates come from the option captions; a missing option or a non-numeric caption gives 0.
        rates.append(option ? option->GetText().toInt() : 0);
    }
    return rates;
}

int MousePerformancePanel::ReportRateHz() const {
    const SystemStagesRecord system = m_profile.GetSystemStages();
    const int index = m_receiverPath() ? system.ReceiverRateIndex() : system.CableRateIndex();
    // The window shows an index it does not know as the first option.
    return ReportRatesHz().value(index < 0 || index >= kRateCount ? 0 : index, 0);
}

bool MousePerformancePanel::ApplyStageDpi(int n, int dpi, QString* why) {
    // The range is checked before TakesChanges, so an out-of-range DPI is refused without
    // repainting the controls.
    if (dpi < dpistage::kMinDpi || dpi > dpistage::kMaxDpi) {
        *why = QStringLiteral("%1 DPI is outside %2-%3")
                   .arg(dpi)
                   .arg(dpistage::kMinDpi)
                   .arg(dpistage::kMaxDpi);
        return false;
    }
    if (!TakesChanges()) {
        *why = QStringLiteral("the mouse has not been read yet");
        return false;
    }
    // The same conversion as a slider move, so the DPI is raised or lowered onto the grid before
    // it is stored.
    const int v = dpistage::StoredValue(dpistage::RoundDpi(dpi), Sensor());
    StageRefresh(n, v);
    SetStageDpi(n, v);
    return true;
}

bool MousePerformancePanel::ApplyStageEnabled(int n, bool enabled, QString* why) {
    const std::vector<DpiStage> stages = m_profile.GetDpiStages();
    // A request that changes nothing succeeds at once, even before the mouse is read.
    if (StageEnabled(n) == enabled)
        return true;
    if (!enabled && n == m_profile.GetActiveStage()) {
        *why = QStringLiteral("stage %1 is the active stage").arg(n + 1);
        return false;
    }
    // Counts stages in the profile's list, so a stage missing from the list counts as off. For
    // example, if only stage 3 is on, switching it off is refused.
    const auto on = std::count_if(stages.begin(), stages.end(),
                                  [](const DpiStage& s) { return s.active != 0; });
    if (!enabled && on <= 1) {
        *why = QStringLiteral("stage %1 is the only stage switched on").arg(n + 1);
        return false;
    }
    if (!TakesChanges()) {
        *why = QStringLiteral("the mouse has not been read yet");
        return false;
    }
    ShowStageEnabled(n, enabled);
    std::vector<DpiStage> changed = StagesReaching(n);
    changed[static_cast<std::size_t>(n)].active = enabled ? 1 : 0;
    SaveAndSend(changed);
    return true;
}

bool MousePerformancePanel::ApplyActiveStage(int n, QString* why) {
    if (!StageEnabled(n)) {
        *why = QStringLiteral("stage %1 is switched off").arg(n + 1);
        return false;
    }
    if (!TakesChanges()) {
        *why = QStringLiteral("the mouse has not been read yet");
        return false;
    }
    // OnSelectClicked checks TakesChanges again; readiness is checked here first so that a refusal
    // can give its reason.
    OnSelectClicked(n);
    return true;
}

void MousePerformancePanel::ApplyStageColour(int n, const QColor& colour) {
    // There is no refusal path here: while the mouse is unread the controls are repainted and the
    // colour is dropped.
    if (TakesChanges())
        TakeStageColour(n, colour);
}

bool MousePerformancePanel::ApplyReportRate(int hz, QString* why) {
    const QList<int> rates = ReportRatesHz();
    // A rate of 0 or below is treated as not offered, because missing options appear as 0 in the
    // list and would otherwise match.
    const qsizetype n = hz > 0 ? rates.indexOf(hz) : -1;
    if (n < 0) {
        QStringList offered;
        for (int rate : rates) {
            if (rate > 0)
                offered.append(QString::number(rate));
        }
        *why = QStringLiteral("%1 Hz is not offered (%2)").arg(hz).arg(offered.join(u", "));
        return false;
    }
    if (!TakesChanges()) {
        *why = QStringLiteral("the mouse has not been read yet");
        return false;
    }
    // A rate's position in the list is its option number, because ReportRatesHz builds the list in
    // option order.
    OnPollingRateClicked(static_cast<int>(n));
    return true;
}

// --- The mirror pair ---------------------------------------------------------------------

void MousePerformancePanel::OnMirrorSliderMoved(CPaintManagerUI* pm, int n) {
    // Static: works through the given paint manager rather than the panel's finder, and touches
    // neither the profile nor the mouse.
    if (!pm)
        return;
    auto* slider = pm->FindControlAs<CSliderUI>(Indexed(QStringLiteral("kavro_DPI_slider_"), n));
    auto* edit = pm->FindControlAs<CEditUI>(Indexed(QStringLiteral("kavro_DPI_edit_"), n));
    if (slider && edit)
        edit->SetText(QString::number(slider->GetValue()));
}

void MousePerformancePanel::OnMirrorEditConfirmed(CPaintManagerUI* pm, int n) {
    if (!pm)
        return;
    auto* edit = pm->FindControlAs<CEditUI>(Indexed(QStringLiteral("kavro_DPI_edit_"), n));
    if (!edit)
        return;
    // Parsed as a 64-bit number and then clamped, e.g. "99999" gives kMirrorMax and non-numeric
    // text parses as 0, which becomes kMirrorMin.
    const long long typed = edit->GetText().trimmed().toLongLong();
    const int value = static_cast<int>(std::clamp<long long>(typed, kMirrorMin, kMirrorMax));
    // The edit box is rewritten with the clamped value, so it always matches the slider.
    edit->SetText(QString::number(value));
    if (auto* slider =
            pm->FindControlAs<CSliderUI>(Indexed(QStringLiteral("kavro_DPI_slider_"), n)))
        slider->SetValue(value);
}
