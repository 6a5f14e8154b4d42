#include "mouse/MousePage.h"

#include "macro/MacroStore.h"
#include "mouse/FactoryButtonTable.h"
#include "pages/CKeySetControlUI.h"
#include "pages/CLightControlUI.h"
#include "pages/CMacroControlUI.h"
#include "pages/CShootControlUI.h"
#include "pages/IProfilePanel.h"
#include "platform/DebugLog.h"
#include "profile/DataFolders.h"
#include "profile/DefaultLightTable.h"
#include "profile/MacroBindings.h"
#include "profile/ProfileListFile.h"
#include "uikit/CEditUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/CTabLayoutUI.h"

#include <QTimer>

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr BYTE kOpaque = 255;
constexpr char kDefaultLightFile[] = "default_light.json";

DWORD SpotColourOf(const LightColour& c) {
    return DWORD{c.red} | DWORD{c.green} << 8 | DWORD{c.blue} << 16;
}

} // namespace

MousePage::MousePage(QWidget* parent)
    : DevicePage(parent), m_poster(this), m_view(*this),
      m_logic(std::make_unique<MouseDeviceLogic>(m_channel, m_eventChannel, m_profile, m_engine,
                                                 m_poster, m_view)),
      m_performance([this](const QString& name) { return FindPageControl(name); }, m_profile,
                    m_logic->Protocol(), [this] { return IsReceiverPath(); }) {
    m_logic->AttachWorker(&m_worker, &m_poster);
}

MousePage::~MousePage() {
    // The device worker, the event readers and the preview stop here, before the
    // channels, the engine and the profile they use go away; their reads are aborted,
    // so a silent mouse does not hold them up.
    StopDeviceWork();
    m_channel.Shutdown();
    m_logic.reset();
}

// --- Event interfaces -----------------------------------------------------------------------

bool MousePage::OpenEventInterface(DeviceKind kind, const QString& path) {
    return m_logic->OpenEventInterface(kind, path);
}

ThreadWaitResult MousePage::CloseEventInterface(DeviceKind kind) {
    return m_logic->CloseEventInterface(kind);
}

// --- Protocol ---------------------------------------------------------------------------------

void MousePage::PrepareFolders() {
    if (DeviceFolderName().isEmpty())
        return;
    m_logic->SetDataFolder(DeviceFolder());
    m_profile.SetDefaultProfilePath(DefaultDataFile());
}

void MousePage::ReadDeviceState() {
    PrepareFolders();
    m_logic->ReadDeviceState();
}

void MousePage::RereadPerformance() {
    m_logic->RereadPerformance();
}

void MousePage::ResetToFactoryProfile() {
    PrepareFolders();
    m_logic->ResetToFactoryProfile();
}

int MousePage::WriteMacrosAndKeyTable() {
    return Protocol().WriteMacrosAndKeys();
}

void MousePage::RestoreFactoryDefaults() {
    ResetToFactoryProfile();
    WriteKeyTable(KeyListCopy());
    WritePerformanceBlock(0);
}

// --- Page build -------------------------------------------------------------------------------

void MousePage::BuildKeyMaps() {
    BuildPage();
}

void MousePage::SetPreviewSpot(int n, CDeviceKeyButtonUI* button) {
    // Spot n shows record n, whatever order the layout lists the spots in.
    if (n >= m_previewSpots.size())
        m_previewSpots.resize(n + 1);
    m_previewSpots[n] = button;
}

void MousePage::EnterPictureButton(CSelectPanelUI* panel, CDeviceKeyButtonUI* button) {
    EnterKeyButton(button); // "key_" n by name, "light_" n by user data
    QString prefix;
    int n = 0;
    if (SplitIndexedName(button->GetName(), &prefix, &n)) {
        if (prefix.compare(QLatin1String("light_"), Qt::CaseInsensitive) == 0) {
            EnterLightButton(n, button);
        } else if (prefix.compare(QLatin1String("light_0_"), Qt::CaseInsensitive) == 0 &&
                   n < LightCount()) {
            SetPreviewSpot(n, button);
            button->SetLight(kWhite, kOpaque, true);
            if (!m_previewPicture)
                m_previewPicture = panel;
        }
    }
    if (button->GetToolTip().compare(QLatin1String("logo"), Qt::CaseInsensitive) == 0)
        m_logoSpot = button;
}

void MousePage::BuildPage() {
    if (PageLayoutFile().isEmpty()) {
        SetKeyCount(0);
        SetLightCount(0);
        return;
    }
    ClearButtonTables();
    m_previewSpots.clear();
    m_logoSpot = nullptr;
    m_previewPicture = nullptr;
    SetSelectPanel(nullptr);
    auto* settings = FindPageControl(QStringLiteral("mouse_device_seting_layout"));
    if (!settings)
        return;
    const QList<CSelectPanelUI*> panels = settings->findChildren<CSelectPanelUI*>();
    for (CSelectPanelUI* panel : panels) {
        if (panel->GetClass() != QLatin1String("SelectPanel"))
            continue;
        for (int i = 0; i < panel->GetCount(); ++i) {
            auto* button = qobject_cast<CDeviceKeyButtonUI*>(panel->GetItemAt(i));
            if (button && button->GetClass() == QLatin1String("DeviceKeyButton"))
                EnterPictureButton(panel, button);
        }
        if (!SelectPanel())
            SetSelectPanel(panel);
        else
            AddPicture(panel);
    }
    if (SelectPanel()) {
        PrepareFolders();
        SetUpProfilePanel(DEVICE_KIND_MOUSE);
        AdoptSelectedProfile();
        SelectFunctionTab(1);
        LoadLightingConfig();
        if (auto* lighting = FindPageControl(QStringLiteral("LightControlItem")))
            SetLightingPanel(lighting);
    }
    ShowMouseSettingPage(0);
}

void MousePage::ShowMouseSettingPage(int n) {
    m_performance.ShowSettingPage(n);
}

CDeviceKeyButtonUI* MousePage::PreviewSpot(int n) const {
    return n >= 0 && n < m_previewSpots.size() ? m_previewSpots[n].data() : nullptr;
}

// --- Preview ----------------------------------------------------------------------------------

void MousePage::PaintSpot(CDeviceKeyButtonUI* spot, int record) {
    if (!spot || !spot->IsVisible())
        return;
    const LightColour c = GetKeyColour(record);
    spot->SetLight(SpotColourOf(c), c.brightness, true);
}

void MousePage::StepPreview() {
    m_logic->Preview().Advance();
}

void MousePage::SendLightFrame() {
    // Each spot marks itself when its light changed; the picture repaints them at once.
    for (int n = 0; n < m_previewSpots.size(); ++n)
        PaintSpot(m_previewSpots[n], n);
    if (m_logoSpot && m_mouseValue != -1)
        PaintSpot(m_logoSpot, m_mouseValue);
    if (Protocol().CachedBlock().lightingAvailable != 0)
        DevicePage::SendLightFrame();
    else
        SendLightFrameDark();
}

std::array<DWORD, 4> MousePage::GetLightParams() const {
    const LightParams p = m_engine.GetLightParams();
    LightInfo info;
    static_cast<LightSetting&>(info) = p;
    return info.ToWords();
}

AudioLightInfo MousePage::GetAudioLightInfo() {
    return m_profile.GetAudioLightInfo();
}

void MousePage::SetAudioLightInfo(const AudioLightInfo& info) {
    m_profile.SetAudioLightInfo(info);
}

void MousePage::PreviewWave() {
    m_logic->PreviewEffects().FrameWave(m_engine.GetLightParams());
}

void MousePage::PreviewSweep() {
    m_logic->PreviewEffects().FrameSweep(m_engine.GetLightParams());
}

void MousePage::PreviewReactive() {
    m_logic->PreviewEffects().FrameReactive(m_engine.GetLightParams());
}

// --- Replaced operations ------------------------------------------------------------------------

int MousePage::ApplyProfile() {
    m_logic->ApplyProfile();
    return 1;
}

void MousePage::OnInitialRead() {
    ReadDeviceState();
}

void MousePage::OnResync() {
    RereadPerformance();
}

void MousePage::PollStatus() {
    m_logic->PollStatus(StatusPollPaused());
}

bool MousePage::IsLinkUp() {
    return m_logic->IsLinkUp();
}

int MousePage::ReloadProfile() {
    PrepareFolders();
    return m_logic->ReloadProfile();
}

void MousePage::DeviceStateLost() {
    // The controls wait for the next read; changes meanwhile would be lost.
    Protocol().ForgetDeviceState();
    m_performance.Refresh();
}

void MousePage::RefreshPanels() {
    ++m_panelRefreshes;
    LoadLightingConfig();
    ShowLighting();
    RefreshKeySummary();
    m_performance.Refresh();
}

// --- Key summary -----------------------------------------------------------------------------

void MousePage::RefreshKeySummary() {
    const MouseKeySummary summary(FindPageControlAs<CLabelUI>(QStringLiteral("text_test")));
    summary.Rebuild(
        Protocol().KeyList(), m_macroNames, [this](int i) { return KeyButtons(i); },
        FindPageControlAs<CListUI>(QStringLiteral("device_setkeyinfo_list")));
    summary.ShowLogo(m_logoSpot, m_profile.GetLightInfo().mode, m_effectNames, m_customEffectNames);
}

QList<CControlUI*> MousePage::KeyButtons(int i) const {
    QList<CControlUI*> buttons;
    if (CDeviceKeyButtonUI* own = KeyButton(i))
        buttons.append(own);
    const QString name = QStringLiteral("key_%1").arg(i);
    auto addFrom = [&](CSelectPanelUI* picture) {
        if (!picture)
            return;
        for (auto* button : picture->findChildren<CDeviceKeyButtonUI*>(name)) {
            if (!buttons.contains(button))
                buttons.append(button);
        }
    };
    addFrom(SelectPanel());
    for (const QPointer<CSelectPanelUI>& picture : Pictures())
        addFrom(picture);
    return buttons;
}

// --- Performance controls --------------------------------------------------------------------

void MousePage::OnDpiSliderChanged(int n) {
    m_performance.OnSliderChanged(n);
}

void MousePage::OnDpiEditConfirmed(int n) {
    m_performance.OnEditConfirmed(n);
}

void MousePage::OnDpiEnableClicked(int n) {
    m_performance.OnEnableClicked(n);
}

void MousePage::OnDpiSelectClicked(int n) {
    m_performance.OnSelectClicked(n);
}

void MousePage::OnDpiColourClicked(int n, QWidget* owner) {
    m_performance.OnColourClicked(n, owner ? owner : MainWindow());
}

void MousePage::OnPollingRateClicked(int n) {
    m_performance.OnPollingRateClicked(n);
}

void MousePage::OnPointerSpeedChanged() {
    m_performance.OnPointerSpeedChanged();
}

void MousePage::OnPointerPrecisionClicked() {
    m_performance.OnPointerPrecisionClicked();
}

void MousePage::OnScrollSpeedChanged() {
    m_performance.OnScrollSpeedChanged();
}

void MousePage::OnScrollsPageClicked() {
    m_performance.OnScrollsPageClicked();
}

void MousePage::OnDoubleClickChanged() {
    m_performance.OnDoubleClickChanged();
}

void MousePage::OnKavroSliderMoved(CPaintManagerUI* pm, int n) {
    MousePerformancePanel::OnMirrorSliderMoved(pm, n);
}

void MousePage::OnKavroEditConfirmed(CPaintManagerUI* pm, int n) {
    MousePerformancePanel::OnMirrorEditConfirmed(pm, n);
}

void MousePage::RefreshKeyPanel() {
    DropStaleMacroAssignments();
}

void MousePage::LoadDefaults() {
    ResetToFactoryProfile();
}

QList<int> MousePage::GetMacroList() {
    return ListUsedMacros();
}

int MousePage::WriteKeys(const std::vector<KeyListEntry>& keyList) {
    return WriteKeyTable(keyList);
}

int MousePage::WriteStoredKeys() {
    return WriteKeyTable(Protocol().KeyList());
}

int MousePage::WriteMacros(const QList<int>& macroSlots) {
    return WriteMacroImage(macroSlots);
}

int MousePage::WriteLighting(int slot) {
    return WritePerformanceBlock(slot);
}

void MousePage::LoadLightingConfig() {
    PrepareFolders();
    if (!DeviceFolderName().isEmpty())
        m_macroNames = MacroStore(DeviceFolder()).Names();
    const DefaultLightTable table = ReadDefaultLightTable(
        DefaultDataFolder() + QLatin1String(kDefaultLightFile), kLightFamilyNumber);
    if (table.hasEffects) {
        m_effectNames = table.effectNames;
        m_effectVisible = table.visible;
        Protocol().SetModeCodes(table.codes);
    }
    if (table.hasAreas)
        m_areaNames = table.areaNames;
    SetProfilePaths();
    m_profile.LoadLightConfig();
    m_customEffectNames = m_profile.CustomEffectNames(kLightFamilyNumber);
    SetUpEditors();
    if (auto* panel = LightPanel()) {
        panel->SetDeviceKind(DEVICE_KIND_MOUSE);
        if (panel->SelectedMode() < 0 || m_effectNames.size() != m_filledModes)
            panel->FillModes(m_effectNames, m_effectVisible, kMaxLightLevel, kMaxLightLevel);
        m_filledModes = static_cast<int>(m_effectNames.size());
    }
}

void MousePage::SetUpEditors() {
    if (m_editorsSetUp || DeviceFolderName().isEmpty())
        return;
    m_editorsSetUp = true;
    if (CKeySetControlUI* keys = KeyPanel()) {
        keys->FindControls();
        keys->SetDeviceKind(DEVICE_KIND_MOUSE);
        keys->FillMacroList(m_macroNames);
    }
    if (CMacroControlUI* macros = MacroPanel())
        macros->SetFolder(DeviceFolder());
    if (CShootControlUI* shots = ShootPanel()) {
        shots->SetDeviceFolder(DeviceFolder());
        shots->SetDefaultFolder(DefaultDataFolder());
        shots->Load();
        shots->SelectGun(0);
        shots->SelectBullet(0);
    }
}

CShootControlUI* MousePage::ShootPanel() const {
    return FindPageControlAs<CShootControlUI>(QStringLiteral("ShootControlItem"));
}

CLightControlUI* MousePage::LightPanel() const {
    return FindPageControlAs<CLightControlUI>(QStringLiteral("LightControlItem"));
}

void MousePage::ShowLighting() {
    CLightControlUI* panel = LightPanel();
    if (!panel)
        return;
    panel->ShowLightSettings(GetLightParams());
    panel->ShowAudioSettings(m_profile.GetAudioLightInfo());
}

void MousePage::SelectFunctionTab(int value) {
    DevicePage::SelectFunctionTab(value);
    if (!m_tipInfoLooked) {
        m_tipInfo = FindPageControl(QStringLiteral("device_tishi_info"));
        m_tipInfoLooked = true;
    }
    if (m_tipInfo)
        m_tipInfo->SetVisible(false);
}

void MousePage::SetProfilePaths() {
    PrepareFolders();
    m_logic->SetProfilePaths();
}

QString MousePage::GetProfilePath() const {
    return m_profile.GetProfilePath();
}

void MousePage::SaveProfile() {
    m_profile.Save();
}

void MousePage::SetPageNumber(int number) {
    DevicePage::SetPageNumber(number);
    m_profile.SetDeviceIndex(0);
}

void MousePage::SetLightParams(const std::array<DWORD, 4>& words) {
    DevicePage::SetLightParams(words);
    m_profile.SetLightInfoWords(words);
}

void MousePage::SelectKeyForEditing(int value) {
    DevicePage::SelectKeyForEditing(value);
    if (value >= 0 && static_cast<std::size_t>(value) < Protocol().KeyList().size())
        RepaintKeyMarks();
}

// --- Key list access --------------------------------------------------------------------------

int MousePage::ApplyKeyAssignment(const KeyAssignment& record) {
    std::vector<KeyListEntry> keyList = KeyListCopy();
    const int k = SelectedButton();
    if (k < 0 || static_cast<std::size_t>(k) >= keyList.size())
        return 0;
    keyList[static_cast<std::size_t>(k)].current = record;
    StoreKeyList(keyList);
    RefreshKeyDisplay();
    // The key table names macros by their place in the macro image, which changes with
    // any key's macro: while keys use macros, the image goes first, in the same exchange.
    if (!ListUsedMacros().isEmpty())
        return WriteMacrosAndKeyTable();
    WriteKeyTable(keyList);
    return 0;
}

void MousePage::RefreshKeyDisplay() {
    RepaintKeyMarks();
    RefreshKeySummary();
}

bool MousePage::DropMacroBindings(int index) {
    PrepareFolders();
    DropMacroBindingInFiles(m_profile, OtherProfilePaths(), index);
    std::vector<KeyListEntry> keyList = KeyListCopy();
    if (!DropMacroBinding(keyList, index))
        return false;
    StoreKeyList(keyList);
    return true;
}

void MousePage::MacroListChanged() {
    if (!DeviceFolderName().isEmpty())
        m_macroNames = MacroStore(DeviceFolder()).Names();
    RefreshKeySummary();
}

bool MousePage::SetSelectedKeyEntry(const KeyListEntry& entry) {
    std::vector<KeyListEntry> keyList = Protocol().KeyList();
    const int k = SelectedButton();
    if (k < 0 || static_cast<std::size_t>(k) >= keyList.size())
        return false;
    keyList[static_cast<std::size_t>(k)] = entry;
    StoreKeyList(keyList);
    return true;
}

void MousePage::StoreKeyList(const std::vector<KeyListEntry>& keyList) {
    Protocol().SetKeyList(keyList);
    m_profile.SetKeyList(keyList);
}

void MousePage::StoreScratchKeyList(const std::vector<KeyListEntry>& keyList) {
    m_profile.SetScratchKeyList(keyList);
}

MousePage::KeyMark MousePage::KeyMarkOf(const CDeviceKeyButtonUI* button) {
    return button ? button->GetMark() : KeyMark::Normal;
}

void MousePage::ApplyKeyMark(CDeviceKeyButtonUI* button, KeyMark mark) {
    if (button)
        button->SetMark(mark);
}

void MousePage::RepaintKeyMarks() {
    const std::vector<KeyListEntry>& keyList = Protocol().KeyList();
    for (int i = 0; i < KeyCount(); ++i) {
        KeyMark mark = KeyMark::Normal;
        if (i == SelectedButton()) {
            mark = KeyMark::Selected;
        } else if (static_cast<std::size_t>(i) < keyList.size()) {
            const KeyListEntry& e = keyList[static_cast<std::size_t>(i)];
            mark = e.current.SameFunction(e.factory) ? KeyMark::Normal : KeyMark::Modified;
        }
        ApplyKeyMark(KeyButton(i), mark);
    }
}

void MousePage::MarkAllKeysModified() {
    for (int i = 0; i < KeyCount(); ++i)
        ApplyKeyMark(KeyButton(i), KeyMark::Modified);
}

// --- The logic's requests
// ---------------------------------------------------------------------------

void MousePage::PageView::ShowStatus(const char* key) {
    TIVREL_DEBUG(QStringLiteral("status: %1").arg(QLatin1String(key)));
    CPaintManagerUI* manager = m_page.GetManager();
    if (CControlUI* status =
            manager ? manager->FindControl(QStringLiteral("status_label")) : nullptr)
        status->SetText(QString::fromLatin1(key)); // a language key: the label shows its text
    if (qstrcmp(key, "status_mouse_write_failed") == 0)
        m_page.TellWriteFailed(false);
}

void MousePage::PageView::LinkStateChanged(bool up) {
    m_page.TellLinkState(up);
}

void MousePage::PageView::MacroWriteFailed() {
    m_page.TellWriteFailed(true);
}

void MousePage::PageView::SetLightingAvailable(bool available) {
    if (auto* lighting = m_page.FindPageControl(QStringLiteral("LightControlItem")))
        lighting->SetEnabled(available);
}

void MousePage::PageView::SetDpiRanges() {
    for (int n = 0; n < kDpiStageCount; ++n) {
        if (auto* slider =
                m_page.FindPageControlAs<CSliderUI>(QStringLiteral("DPI_slider_%1").arg(n))) {
            slider->SetMinValue(kDpiMin);
            slider->SetMaxValue(kDpiMax);
        }
        if (auto* edit = m_page.FindPageControlAs<CEditUI>(QStringLiteral("DPI_edit_%1").arg(n))) {
            edit->SetMinNumber(kDpiEditMin);
            edit->SetMaxNumber(kDpiMax);
        }
    }
}

void MousePage::PageView::ShowPowerStatus(const std::array<BYTE, kStatusSize>& status) {
    m_page.ShowPowerStatusOnItem(status);
}

void MousePage::PageView::ScheduleReread() {
    m_page.ScheduleResync(kRereadDelayMs);
}

void MousePage::PageView::KeyListLoaded(const std::vector<KeyListEntry>& keyList) {
    (void)keyList; // the page reads it back from the protocol
    m_page.RepaintKeyMarks();
}
