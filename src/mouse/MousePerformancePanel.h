#pragma once

// The performance controls of the mouse page: seven DPI stages (value, colour,
// enabled), the active stage, the report rate and the pointer values the profile
// keeps. Every change is stored in the profile and the file is saved; DPI, colour
// and report-rate changes also reach the mouse as the performance block. The panel
// finds its controls by name through the page, so a layout may leave any of them out.

#include "mouse/DpiStageConversion.h"
#include "mouse/MouseProtocol.h"
#include "platform/DesktopPointer.h"
#include "profile/CMouseProfiledata.h"
#include "uikit/CControlUI.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CPaintManagerUI;
class CSliderUI;

class MousePerformancePanel {
public:
    static constexpr int kStageCount = 7;
    static constexpr int kRateCount = 5;
    static constexpr int kMirrorMin = 200;
    static constexpr int kMirrorMax = 6500;
    static constexpr char kActiveThumb[] = "Control/SliderBar1_Thumb.png";
    static constexpr char kOtherThumb[] = "Control/SliderBar2_Thumb.png";

    using Finder = std::function<CControlUI*(const QString& name)>;
    using ReceiverPath = std::function<bool()>;
    // Shows a colour chooser; true with the chosen colour when the user accepted.
    using ColourChooser = std::function<bool(QWidget* owner, QColor initial, QColor* chosen)>;

    MousePerformancePanel(Finder find, CMouseProfiledata& profile, MouseProtocol& protocol,
                          ReceiverPath receiverPath);

    // Replaces the colour chooser (an empty one restores the system's colour dialog).
    static void SetColourChooser(ColourChooser chooser);
    // The thumb image a slider shows ("" when none was set).
    static QString ThumbImage(const CSliderUI* slider);

    // --- Showing the profile ------------------------------------------------------------
    // Stored value of stage n from its slider / edit box; 0 when the control is missing.
    int StageValueFromSlider(int n) const;
    int StageValueFromEdit(int n) const;
    // Shows stage n holding stored value v.
    void StageRefresh(int n, int stored);
    // The profile's active stage becomes n (not yet on disk); only its select box is on.
    void SelectActiveStage(int n);
    // Row n usable or not and its enable box on or off; the last enabled stage and the
    // active stage cannot be switched off.
    void ShowStageEnabled(int n, bool enabled);
    void ShowReportRate(int n);
    // Page n of "mouse_device_seting_layout" (0 when out of range) and its option.
    void ShowSettingPage(int n);
    // Stages, colours and the report rate of the path in use, from the profile; the
    // pointer controls from the running desktop the first time.
    void Refresh();
    // The running desktop's pointer settings (tests hand in their own).
    void SetDesktopPointer(std::unique_ptr<DesktopPointer> desktop);

    // --- The user's changes ------------------------------------------------------------------
    void OnSliderChanged(int n);
    void OnEditConfirmed(int n);
    void OnEnableClicked(int n);
    void OnSelectClicked(int n);
    void OnColourClicked(int n, QWidget* owner);
    void OnPollingRateClicked(int n);
    void OnPointerSpeedChanged();
    void OnPointerPrecisionClicked();
    void OnScrollSpeedChanged();
    void OnScrollsPageClicked();
    void OnDoubleClickChanged();

    // --- The same changes from other programs (the device API) -----------------------------
    // Read from the profile: stage n's DPI as its slider shows it, whether it is on, its
    // colour; the report rate in Hz of the path in use (0 when the layout lacks it).
    int StageDpi(int n) const;
    bool StageEnabled(int n) const;
    QColor StageColour(int n) const;
    int ReportRateHz() const;
    // The rates the layout offers, in Hz, by option number.
    QList<int> ReportRatesHz() const;
    // Each takes the steps of its control; what the controls could not do is refused
    // (false, with why): a DPI outside 600-7200 (within it, raised to the slider's
    // grid), switching off the active or the last stage, selecting a stage that is
    // off, a rate the layout does not offer.
    bool ApplyStageDpi(int n, int dpi, QString* why);
    bool ApplyStageEnabled(int n, bool enabled, QString* why);
    bool ApplyActiveStage(int n, QString* why);
    void ApplyStageColour(int n, const QColor& colour);
    bool ApplyReportRate(int hz, QString* why);

    // The second DPI pair only mirrors its values; neither changes the profile or the mouse.
    static void OnMirrorSliderMoved(CPaintManagerUI* pm, int n);
    static void OnMirrorEditConfirmed(CPaintManagerUI* pm, int n);

private:
    // Whether the mouse was read; otherwise the controls show the profile again.
    bool TakesChanges();
    // The controls that change the mouse wait for its first read.
    void EnableDeviceControls(bool enabled);
    template <class T> T* Find(const QString& prefix, int n) const;
    template <class T> T* Find(const QString& name) const;
    DpiSensor Sensor() const;
    // The profile's stage list, at least n + 1 long (new stages all zero).
    std::vector<DpiStage> StagesReaching(int n);
    // Stores the stages, saves the file and writes the block twice.
    void SaveAndSend(const std::vector<DpiStage>& stages);
    void SetStageDpi(int n, int stored);
    void TakeStageColour(int n, const QColor& colour);
    void StoreSystem(const SystemStagesRecord& record);
    // Shows the desktop's values; a setting it lacks is disabled with a tool text.
    void ShowDesktopPointer();
    void ApplyToDesktop(const PointerValues& values);
    // Enable boxes: the active stage's and a lone selected one are not usable.
    void UpdateEnableLocks();
    bool IsChecked(const QString& name) const;
    int SliderValue(const QString& name) const;

    Finder m_find;
    CMouseProfiledata& m_profile;
    MouseProtocol& m_protocol;
    ReceiverPath m_receiverPath;
    std::unique_ptr<DesktopPointer> m_desktop;
    bool m_desktopShown = false;
};
