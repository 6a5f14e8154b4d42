#pragma once

// The modal colour chooser ("PalletDialog.xml"): a colour field, twenty preset
// swatches of the skin, twenty favourites that the user fills and that are kept in
// the colour file, and edit boxes for red, green and blue. Choose shows it over the
// main window and returns the colour the user accepted.

#include "dialogs/ColorOptionFile.h"
#include "uikit/WindowImplBase.h"

#include <array>
#include <functional>

class CColorPaletteUI;
class COptionUI;

class CColorSelectWnd : public WindowImplBase {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 572;
    // Modal results: 1 a colour was chosen; 0 closed or cancelled; 2 no colour field.
    static constexpr UINT kChosen = 1;
    static constexpr UINT kCancelled = 0;
    static constexpr UINT kNoField = 2;

    CColorSelectWnd() = default;

    QString GetWindowClassName() const override { return QStringLiteral("ColorSelectWnd"); }
    QString GetSkinFile() override { return QStringLiteral("PalletDialog.xml"); }
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // Shows the palette over parent, at dpi, starting from initial; true with *chosen
    // when the user accepted a colour. opened, when given, sees the window once it is
    // up and before it runs (the main window records it there).
    static bool Choose(QWidget* parent, int dpi, DWORD initial, DWORD* chosen,
                       const std::function<void(CColorSelectWnd*)>& opened = {});

    // Unsupported values fall back to 96 with the debug line "SET_WND DPI SET ERROR".
    void SetDPI(int dpi);
    int GetDPI() const { return m_dpi; }
    // The preview, the colour field and the edit boxes show c, which becomes the
    // current colour.
    void ShowColour(DWORD c);
    DWORD GetColour() const { return m_colour; }
    // "7color" usable and its layout shown, or neither (deselected quietly).
    void SetMultiColourAvailable(bool available);
    void SetMultiColourState(bool on);
    bool MultiColour() const { return m_multiColour; }
    int PresetIndex() const { return m_presetIndex; }
    int FavouriteIndex() const { return m_favouriteIndex; }

protected:
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    void OnWindowInit();
    void OnSwatchSelected(TNotifyUI& msg);
    void OnPreset(int n);
    void OnFavourite(int n);
    void OnFieldColour();
    void OnEditLeft();
    void OnMultiColourClicked();
    // Fills the chosen favourite when it is selected, then previews the colour.
    void ApplyColour();
    void ShowChannels(DWORD c);
    void SetPreview(DWORD c);
    void SetFavourite(COptionUI* swatch, const ColorOptionFile::Favourite& favourite);
    void SavePresets();
    void SaveFavourites();
    COptionUI* Preset(int n) const;
    COptionUI* FavouriteSwatch(int n) const;
    void ShowMaximised(bool maximised);

    CControlUI* m_pCloseBtn = nullptr;
    CControlUI* m_pMaxBtn = nullptr;
    CControlUI* m_pRestoreBtn = nullptr;
    CControlUI* m_pMinBtn = nullptr;
    CControlUI* m_pMenuBtn = nullptr;
    CControlUI* m_pLaterBtn = nullptr;
    CColorPaletteUI* m_pPalette = nullptr;
    ColorOptionFile m_file;
    int m_dpi = 96;
    DWORD m_colour = 0xFF000000;
    int m_presetIndex = 4;
    int m_favouriteIndex = 0;
    bool m_multiColour = false;
};
