#include "dialogs/CColorSelectWnd.h"

#include "platform/DebugLog.h"
#include "platform/MessageNumbers.h"
#include "platform/ProgramIdentity.h"
#include "uikit/CColorPaletteUI.h"
#include "uikit/CDPI.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"

#include <QRect>

namespace {

const QString kPaletteName = QStringLiteral("Pallet");
const QString kPreviewName = QStringLiteral("color_show_btn");
const QString kPresetPrefix = QStringLiteral("color_option_");
const QString kFavouritePrefix = QStringLiteral("collect_color_option_");
const QString kMultiColourName = QStringLiteral("7color");
const QString kMultiColourLayout = QStringLiteral("7color_layout");
const QString kMultiColourImage = QStringLiteral("common/base1.png");
const std::array<QString, 3> kChannelEdits = {
    QStringLiteral("color_edit_r"), QStringLiteral("color_edit_g"), QStringLiteral("color_edit_b")};

constexpr DWORD kOpaque = 0xFF000000u;

// The index after prefix, or -1 when name is not prefix followed by a swatch number.
int SwatchIndex(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix))
        return -1;
    bool ok = false;
    const int n = name.mid(prefix.size()).toInt(&ok);
    return ok && n >= 0 && n < ColorOptionFile::kSwatches ? n : -1;
}

} // namespace

bool CColorSelectWnd::Choose(QWidget* parent, int dpi, DWORD initial, DWORD* chosen,
                             const std::function<void(CColorSelectWnd*)>& opened) {
    CColorSelectWnd wnd;
    // Shown by ShowModal: a window that is already visible cannot become modal.
    wnd.Create(parent, tivrel::WindowCaption("Colour"), WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, kWidth,
               kHeight);
    if (!wnd.IsWindow())
        return false;
    if (!wnd.GetPaintManager()->GetRoot()) {
        // Without its layout there is nothing to choose with: don't wait on it.
        wnd.DestroyWindow();
        return false;
    }
    wnd.SetDPI(dpi);
    wnd.ShowColour(initial);
    wnd.SetMultiColourAvailable(false);
    wnd.CenterWindow();
    if (opened)
        opened(&wnd);
    const UINT result = wnd.ShowModal();
    if (result != kChosen)
        return false;
    if (chosen)
        *chosen = wnd.GetColour();
    return true;
}

void CColorSelectWnd::InitWindow() {
    m_pCloseBtn = m_pm.FindControl(QStringLiteral("closebtn"));
    m_pMaxBtn = m_pm.FindControl(QStringLiteral("maxbtn"));
    m_pRestoreBtn = m_pm.FindControl(QStringLiteral("restorebtn"));
    m_pMinBtn = m_pm.FindControl(QStringLiteral("minbtn"));
    m_pMenuBtn = m_pm.FindControl(QStringLiteral("menubtn"));
    m_pLaterBtn = m_pm.FindControl(QStringLiteral("laterbtn"));
    m_pPalette = m_pm.FindControlAs<CColorPaletteUI>(kPaletteName);
}

void CColorSelectWnd::SetDPI(int dpi) {
    if (!CDPI::IsSupportedDPI(dpi)) {
        TIVREL_DEBUG(QStringLiteral("SET_WND DPI SET ERROR"));
        dpi = CDPI::kDefaultDPI;
    }
    m_dpi = dpi;
    m_pm.SetDPI(dpi);
}

// --- Notifications ---------------------------------------------------------------------

void CColorSelectWnd::Notify(TNotifyUI& msg) {
    const QString name = msg.pSender ? msg.pSender->GetName() : QString();
    if (msg.sType == DUI_MSGTYPE_COLORCHANGED && name == kPaletteName)
        OnFieldColour();
    else if (msg.sType == DUI_MSGTYPE_WINDOWINIT)
        OnWindowInit();
    else if (msg.sType == DUI_MSGTYPE_CLICK)
        OnClick(msg);
    else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED && name == kMultiColourName)
        OnMultiColourClicked();
    else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED)
        OnSwatchSelected(msg);
    else if (msg.sType == DUI_MSGTYPE_KILLFOCUS &&
             std::find(kChannelEdits.begin(), kChannelEdits.end(), name) != kChannelEdits.end())
        OnEditLeft();
}

void CColorSelectWnd::OnClick(TNotifyUI& msg) {
    CControlUI* sender = msg.pSender;
    if (!sender)
        return;
    if (sender == m_pCloseBtn || sender == m_pLaterBtn) {
        Close(kCancelled);
    } else if (sender == m_pMinBtn) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (sender == m_pMaxBtn) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (sender == m_pRestoreBtn) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (sender->GetName() == QLatin1String("okbtn")) {
        if (!m_pPalette) {
            Close(kNoField);
            return;
        }
        if (CControlUI* preview = m_pm.FindControl(kPreviewName))
            m_colour = preview->GetBkColor();
        Close(kChosen);
    }
}

void CColorSelectWnd::OnWindowInit() {
    m_file.Load();
    ShowColour(m_colour);
    SetMultiColourState(m_multiColour);
    if (const std::optional<int> preset = m_file.PresetIndex())
        m_presetIndex = *preset;
    for (int i = 0; i < ColorOptionFile::kSwatches; ++i) {
        if (const std::optional<ColorOptionFile::Favourite> favourite = m_file.FavouriteAt(i))
            SetFavourite(FavouriteSwatch(i), *favourite);
    }
    // Nothing is the target of a colour until the user picks a favourite.
    if (m_file.HasFavouriteIndex())
        m_favouriteIndex = -1;
}

void CColorSelectWnd::OnSwatchSelected(TNotifyUI& msg) {
    const QString name = msg.pSender->GetName();
    if (const int preset = SwatchIndex(name, kPresetPrefix); preset >= 0)
        OnPreset(preset);
    else if (const int favourite = SwatchIndex(name, kFavouritePrefix); favourite >= 0)
        OnFavourite(favourite);
}

void CColorSelectWnd::OnPreset(int n) {
    COptionUI* swatch = Preset(n);
    if (!swatch || !swatch->IsSelected())
        return;
    m_presetIndex = n;
    SavePresets();
    m_colour = swatch->GetBkColor();
    if (m_pPalette)
        m_pPalette->SetSelectColor(m_colour);
    ApplyColour();
    ShowChannels(m_colour);
}

void CColorSelectWnd::OnFavourite(int n) {
    COptionUI* swatch = FavouriteSwatch(n);
    if (!swatch || !swatch->IsSelected())
        return;
    m_favouriteIndex = n;
    if (swatch->GetUserData() != QLatin1String(ColorOptionFile::kFilled))
        return; // an empty favourite waits for the next colour
    SaveFavourites();
    m_colour = swatch->GetBkColor();
    SetPreview(m_colour);
    SetMultiColourState(false);
    if (m_pPalette)
        m_pPalette->SetSelectColor(m_colour);
    ShowChannels(m_colour);
}

void CColorSelectWnd::OnFieldColour() {
    if (!m_pPalette)
        return;
    m_colour = m_pPalette->GetSelectColor();
    ApplyColour();
    ShowChannels(m_colour);
}

void CColorSelectWnd::OnEditLeft() {
    std::array<DWORD, 3> channels{};
    for (std::size_t i = 0; i < kChannelEdits.size(); ++i) {
        CControlUI* edit = m_pm.FindControl(kChannelEdits[i]);
        if (!edit)
            continue;
        const QString text = edit->GetText().trimmed();
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < 0) {
            // Empty (or not a number): the channel is off.
            edit->SetText(QStringLiteral("0"));
        } else if (value > 255) {
            channels[i] = 255;
            edit->SetText(QStringLiteral("255"));
        } else {
            channels[i] = static_cast<DWORD>(value);
        }
    }
    m_colour = kOpaque | channels[0] << 16 | channels[1] << 8 | channels[2];
    if (m_pPalette)
        m_pPalette->SetSelectColor(m_colour);
    ApplyColour();
}

void CColorSelectWnd::OnMultiColourClicked() {
    auto* option = m_pm.FindControlAs<COptionUI>(kMultiColourName);
    m_multiColour = option && option->IsSelected();
    if (CControlUI* preview = m_pm.FindControl(kPreviewName))
        preview->SetBkImage(m_multiColour ? kMultiColourImage : QString());
}

// --- What the window shows -------------------------------------------------------------

void CColorSelectWnd::ApplyColour() {
    COptionUI* target = FavouriteSwatch(m_favouriteIndex);
    if (target && target->IsSelected()) {
        SetFavourite(target, {m_colour, QLatin1String(ColorOptionFile::kFilled)});
        SaveFavourites();
    }
    SetPreview(m_colour);
    SetMultiColourState(false);
}

void CColorSelectWnd::ShowColour(DWORD c) {
    if (CControlUI* preview = m_pm.FindControl(kPreviewName))
        preview->SetBkImage(QString());
    SetPreview(c);
    if (m_pPalette)
        m_pPalette->SetSelectColor(c);
    m_colour = c;
    ShowChannels(c);
}

void CColorSelectWnd::SetPreview(DWORD c) {
    if (CControlUI* preview = m_pm.FindControl(kPreviewName)) {
        preview->SetBkColor(c);
        preview->update();
    }
}

void CColorSelectWnd::ShowChannels(DWORD c) {
    const std::array<DWORD, 3> channels = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
    for (std::size_t i = 0; i < kChannelEdits.size(); ++i) {
        if (CControlUI* edit = m_pm.FindControl(kChannelEdits[i]))
            edit->SetText(QString::number(channels[i]));
    }
}

void CColorSelectWnd::SetMultiColourAvailable(bool available) {
    auto* option = m_pm.FindControlAs<COptionUI>(kMultiColourName);
    if (option) {
        option->SetEnabled(available);
        if (!available)
            option->Selected(false, false);
    }
    if (CControlUI* layout = m_pm.FindControl(kMultiColourLayout))
        layout->SetVisible(available);
}

void CColorSelectWnd::SetMultiColourState(bool on) {
    m_multiColour = on;
    if (auto* option = m_pm.FindControlAs<COptionUI>(kMultiColourName))
        option->Selected(on, false);
    if (CControlUI* preview = m_pm.FindControl(kPreviewName))
        preview->SetBkImage(on ? kMultiColourImage : QString());
}

void CColorSelectWnd::SetFavourite(COptionUI* swatch, const ColorOptionFile::Favourite& favourite) {
    if (!swatch)
        return;
    swatch->SetUserData(favourite.userData);
    const DWORD colour = favourite.Filled() ? favourite.colour : ColorOptionFile::kEmptyColour;
    swatch->SetBkColor(colour);
    swatch->SetSelectedBkColor(colour);
    if (favourite.Filled())
        swatch->SetBorderSize(0);
}

COptionUI* CColorSelectWnd::Preset(int n) const {
    if (n < 0 || n >= ColorOptionFile::kSwatches)
        return nullptr;
    return m_pm.FindControlAs<COptionUI>(kPresetPrefix + QString::number(n));
}

COptionUI* CColorSelectWnd::FavouriteSwatch(int n) const {
    if (n < 0 || n >= ColorOptionFile::kSwatches)
        return nullptr;
    return m_pm.FindControlAs<COptionUI>(kFavouritePrefix + QString::number(n));
}

// --- The colour file -------------------------------------------------------------------

void CColorSelectWnd::SavePresets() {
    std::array<DWORD, ColorOptionFile::kSwatches> colours{};
    for (int i = 0; i < ColorOptionFile::kSwatches; ++i) {
        const COptionUI* swatch = Preset(i);
        colours[static_cast<std::size_t>(i)] = swatch ? swatch->GetBkColor() : 0;
    }
    m_file.SavePresets(colours, m_presetIndex);
}

void CColorSelectWnd::SaveFavourites() {
    std::array<ColorOptionFile::Favourite, ColorOptionFile::kSwatches> favourites{};
    for (int i = 0; i < ColorOptionFile::kSwatches; ++i) {
        if (const COptionUI* swatch = FavouriteSwatch(i))
            favourites[static_cast<std::size_t>(i)] = {swatch->GetBkColor(), swatch->GetUserData()};
    }
    m_file.SaveFavourites(favourites, m_favouriteIndex);
}

// --- Window messages -------------------------------------------------------------------

LRESULT CColorSelectWnd::OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // The window manager's close (Alt+F4) cancels the palette, and only the palette.
    if (lParam == kCloseByWindowManager) {
        Close(kCancelled);
        bHandled = true;
        return 0;
    }
    return WindowImplBase::OnClose(uMsg, wParam, lParam, bHandled);
}

void CColorSelectWnd::ShowMaximised(bool maximised) {
    if (m_pMaxBtn)
        m_pMaxBtn->SetVisible(!maximised);
    if (m_pRestoreBtn)
        m_pRestoreBtn->SetVisible(maximised);
}

LRESULT CColorSelectWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam,
                                             bool& bHandled) {
    bHandled = false;
    if (uMsg == WM_SYSCOMMAND) {
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            // Closing the palette must never end the program.
            Close(kCancelled);
            bHandled = true;
            return 0;
        }
        const LRESULT result = DefWindowProc(uMsg, wParam, lParam);
        ShowMaximised(GetHWND() && GetHWND()->isMaximized());
        bHandled = true;
        return result;
    }
    if (uMsg == WM_DPICHANGED) {
        SetDPI(LowWord(wParam));
        m_pm.ResetDPIAssets();
        if (const auto* suggested = reinterpret_cast<const QRect*>(lParam);
            suggested && suggested->isValid() && GetHWND())
            GetHWND()->setGeometry(*suggested);
        m_pm.NeedUpdate();
        bHandled = true;
    } else if (uMsg == tivrel::kMsgLanguageChange) {
        if (CControlUI* root = m_pm.GetRoot())
            root->NeedUpdate();
        m_pm.NeedUpdate();
        if (GetHWND())
            GetHWND()->update();
        bHandled = true;
    }
    return 0;
}
