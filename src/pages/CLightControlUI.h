#pragma once

// The lighting panel of every device page ("LightControlItem"): effect, brightness,
// speed, colour or colour cycling, direction, the keyboard's alternate mode and
// custom groups, and the device-driven music mode. The panel only shows and reads
// its controls; the main window changes the page's settings from them. Which
// controls a mode uses is data (LightModeRules), by page kind and mode.

#include "device/DeviceCatalog.h"
#include "pages/DevicePage.h"
#include "profile/ProfileRecords.h"
#include "uikit/CVerticalLayoutUI.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <span>

// The control groups a mode enables or disables.
enum LightGroup : unsigned {
    kLightEffect = 1u << 0,     // "lighteffect_layout"
    kLightMulti = 1u << 1,      // "deng_7color_check"
    kLightColour = 1u << 2,     // "deng_color_layout"
    kLightPalette = 1u << 3,    // "colorpallet_layout"
    kLightBrightness = 1u << 4, // "deng_light_layout"
    kLightSpeed = 1u << 5,      // "deng_speed_layout"
    kLightDirection = 1u << 6,  // "deng_fx_layout"
};
inline constexpr unsigned kLightAllGroups = (1u << 7) - 1;

// What one mode (or a set of modes) does to the panel.
struct LightModeRule {
    std::span<const int> modes; // empty: every mode without a row of its own
    unsigned enabled = kLightEffect;
    bool speedHidden = false;
    bool colourAreaOff = false;
    bool sync = false; // the sync button shows, when sync is allowed
    bool alternateShown = false;
    bool customShown = false;
    bool musicShown = false;
    int colourTab = 0;
    const char* directionFirst = nullptr; // text keys of the two direction options
    const char* directionSecond = nullptr;
};

// Every mode of a page kind, and what is set before any mode's own row.
struct LightKindRules {
    std::span<const DeviceKind> kinds;
    std::span<const LightModeRule> rows; // the last row has no modes: the rest
    bool prepareKeyboardGroups = false;  // custom groups and alternate mode hidden
    bool prepareMusicHidden = false;     // music-mode selector hidden, colour tab 0
    bool prepareSpeedShown = false;
    bool prepareColourAreaOn = false;
    const char* directionFirst = nullptr;
    const char* directionSecond = nullptr;
};

// The rules of kind (null for a kind without lighting rules), and the row of mode.
const LightKindRules* LightRulesOfKind(DeviceKind kind);
const LightModeRule& LightRuleOfMode(const LightKindRules& rules, int mode);

class CLightControlUI : public CVerticalLayoutUI, public ILightingPanelColour {
    Q_OBJECT
public:
    static constexpr int kModeItemHeight = 30;
    static constexpr DWORD kOpaque = 0xFF000000;

    explicit CLightControlUI(QWidget* parent = nullptr);
    QString GetClass() const override { return QStringLiteral("LightControl"); }

    void SetDeviceKind(DeviceKind kind) { m_kind = kind; }
    DeviceKind Kind() const { return m_kind; }
    // The mode list ("light_combo_modeSelect"): one item per name, hidden where its
    // flag is false; the brightness and speed sliders' maxima.
    void FillModes(const QStringList& names, const QList<bool>& visible, int maxBrightness,
                   int maxSpeed);
    // At least two devices are connected: the sync button may show.
    void SetSyncAllowed(bool allowed);
    bool SyncAllowed() const { return m_syncAllowed; }

    // The page's light settings into the controls.
    void ShowLightSettings(const std::array<DWORD, 4>& words);
    // Selects the mode item and applies its rule.
    void SelectMode(int index);
    void ApplyModeRules(int mode);

    // -1 when the combo is missing.
    int SelectedMode() const;
    int SelectedCustomGroup() const;
    int SelectedAlternateMode() const;
    // 0 when the slider is missing.
    int Brightness() const;
    void SetBrightness(int value);
    int Speed() const;
    void SetSpeed(int value);
    // Channel 0, 1 or 2 of "deng_edit_R/G/B"; empty when missing.
    QString ColourEditText(int channel) const;
    void SetColourEditText(int channel, const QString& text);
    // 0xFFRRGGBB of the palette (kOpaque when missing); setting it sets the display too.
    DWORD PaletteColour() const;
    void SetPaletteColour(DWORD colour);
    // Background colour of "color_option_" n (0 when missing).
    DWORD SwatchColour(int n) const;
    bool MultiColour() const;
    void SetMultiColour(bool on);
    // 1: "deng_FXL_check", 0: "deng_FXR_check".
    void SetDirection(int flag);

    // Music mode. False (with a debug line, settings unchanged) when a control it
    // needs is missing.
    bool ShowAudioSettings(const AudioLightInfo& info);
    bool ReadAudioSettings(bool takeColour, AudioLightInfo* info) const;
    DWORD AudioSwatchColour(int n) const;
    DWORD AudioPaletteColour() const;
    // Text of "deng_audioedit_R/G/B" (0, 1, 2); empty for another number or when missing.
    QString AudioColourEdit(int channel) const;
    void SetAudioColour(const AudioLightInfo& info); // edits, palette and display

    // The colour every family's page asks for.
    void SetPanelColour(BYTE red, BYTE green, BYTE blue) override;
    std::array<BYTE, 3> PanelColour() const override;

    // The three colour edits' numbers, limited to 255; empty or over-range edits are
    // rewritten ("0", "255").
    std::array<BYTE, 3> TakeColourEdits();
    std::array<BYTE, 3> TakeAudioColourEdits();

    static DWORD ColourOf(BYTE red, BYTE green, BYTE blue) {
        return kOpaque | DWORD{red} << 16 | DWORD{green} << 8 | blue;
    }
    static BYTE RedOf(DWORD colour) { return static_cast<BYTE>(colour >> 16); }
    static BYTE GreenOf(DWORD colour) { return static_cast<BYTE>(colour >> 8); }
    static BYTE BlueOf(DWORD colour) { return static_cast<BYTE>(colour); }

private:
    template <class T> T* Find(const char* name) const;
    void SetGroupEnabled(const char* name, bool enabled);
    void SetGroupVisible(const char* name, bool visible);
    void SetDirectionTexts(const char* first, const char* second);
    void SetColourDisplay(DWORD colour);

    DeviceKind m_kind = 0;
    bool m_syncAllowed = false;
};
