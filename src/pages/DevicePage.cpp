#include "pages/DevicePage.h"

#include "pages/CKeySetControlUI.h"
#include "pages/CMacroControlUI.h"
#include "pages/IProfilePanel.h"
#include "platform/DebugLog.h"
#include "profile/CBasicProfiledata.h"
#include "profile/DataFolders.h"
#include "profile/ProfileListFile.h"
#include "uikit/CTabLayoutUI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr BYTE kOpaque = 255;

DWORD ButtonColourOf(const LightColour& c) {
    return DWORD{c.red} | DWORD{c.green} << 8 | DWORD{c.blue} << 16;
}

// Function tab values and the tab of "device_function_switch" each selects; the
// value 4 only for keyboards and mice (see SelectFunctionTab).
struct FunctionTabRow {
    int value;
    int functionTab;
};
constexpr std::array<FunctionTabRow, 4> kFunctionTabs = {{{3, 1}, {8, 1}, {5, 2}, {9, 4}}};
constexpr int kKeyPageValue = 4;
constexpr int kKeyPageTab = 3;

// Tab of "device_key_function_switch" when "device_function_switch" shows tab 0.
int KeyFunctionTabOf(int value) {
    switch (value) {
    case 2:
    case 6:
        return 1;
    case 4:
    case 7:
        return 2;
    default:
        return 0;
    }
}

} // namespace

DevicePage::DevicePage(QWidget* parent) : CHorizontalLayoutUI(parent) {}

namespace {
DevicePage::NoticeFunction& NoticeSink() {
    static DevicePage::NoticeFunction sink;
    return sink;
}
} // namespace

void DevicePage::SetNoticeFunction(NoticeFunction function) {
    NoticeSink() = std::move(function);
}

void DevicePage::ShowNotice(const QString& text, bool resourceText) const {
    if (const NoticeFunction& sink = NoticeSink())
        sink(text, resourceText);
}

DevicePage::~DevicePage() {
    m_worker.Stop();
    if (m_notifyManager)
        m_notifyManager->RemoveNotifier(this);
    // Closing the interfaces ends any transfer still waiting on them.
    m_channel.Shutdown();
    m_eventChannel.Shutdown();
}

void DevicePage::DoInit() {
    CHorizontalLayoutUI::DoInit();
    CPaintManagerUI* manager = GetManager();
    if (manager && manager != m_notifyManager) {
        if (m_notifyManager)
            m_notifyManager->RemoveNotifier(this);
        m_notifyManager = manager;
        manager->AddNotifier(this);
    }
}

// --- Device work -----------------------------------------------------------------------

void DevicePage::AbandonDeviceWork() {
    m_worker.CancelWaiting();
    m_channel.Shutdown();
    if (!m_worker.WaitIdle(kAbandonTimeoutMs))
        TIVREL_DEBUG(QStringLiteral("device work did not end when its channel closed"));
    DeviceStateLost();
}

bool DevicePage::SettleDeviceWork(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const auto left = static_cast<int>(timeoutMs - clock.elapsed());
        if (left <= 0 || !m_worker.WaitIdle(left))
            return false;
        // Results are posted before the worker reports idle; applying them may post more.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (m_worker.Idle())
            return true;
    }
}

// --- Channels and configuration -------------------------------------------------------

void DevicePage::BindCatalogRow(const DeviceCatalogEntry& row) {
    m_catalogRow = row;
    m_familyKind = row.kind;
    m_role = row.role;
}

void DevicePage::SetKeyCount(int count) {
    m_keyButtons.resize(std::max(count, 0));
}

void DevicePage::SetLightCount(int count) {
    const int n = std::max(count, 0);
    m_lightButtons.resize(n);
    m_engine.SetLightCount(n);
    m_lightRecords.assign(static_cast<std::size_t>(n), LightRecord{});
}

void DevicePage::SetStatusPoll(bool enabled) {
    m_statusPoll = enabled;
    if (!enabled)
        m_statusPollPaused = false;
    if (auto* power = dynamic_cast<IDevicePowerDisplay*>(m_powerItem.data()))
        power->SetStatusPollEnabled(enabled);
}

bool DevicePage::SetStatusPollPaused(bool paused) {
    if (paused && !m_statusPoll)
        return false;
    m_statusPollPaused = paused;
    return true;
}

void DevicePage::SetPowerItem(CControlUI* item) {
    m_powerItem = item;
    if (auto* power = dynamic_cast<IDevicePowerDisplay*>(item))
        power->SetStatusPollEnabled(m_statusPoll);
}

void DevicePage::SetHostLightingControl(bool on) {
    m_engine.SetHostLightingControl(on);
    if (on && m_familyKind == DEVICE_KIND_KEYBOARD)
        m_channel.LightControl();
}

QString DevicePage::DeviceFolder() const {
    return DeviceDataFolder(m_deviceFolderName);
}

QString DevicePage::DefaultDataFile() const {
    return FactoryProfilePath(m_deviceFolderName);
}

// --- Tables ------------------------------------------------------------------------------

CDeviceKeyButtonUI* DevicePage::KeyButton(int index) const {
    return index >= 0 && index < m_keyButtons.size() ? m_keyButtons[index].data() : nullptr;
}

CDeviceKeyButtonUI* DevicePage::LightButton(int index) const {
    return index >= 0 && index < m_lightButtons.size() ? m_lightButtons[index].data() : nullptr;
}

const DevicePage::LightRecord& DevicePage::LightRecordAt(int light) const {
    static const LightRecord kEmpty{};
    if (light < 0 || static_cast<std::size_t>(light) >= m_lightRecords.size())
        return kEmpty;
    return m_lightRecords[static_cast<std::size_t>(light)];
}

void DevicePage::SetLightRecord(int light, const LightRecord& record) {
    if (light >= 0 && static_cast<std::size_t>(light) < m_lightRecords.size())
        m_lightRecords[static_cast<std::size_t>(light)] = record;
}

void DevicePage::SetSelectPanel(CSelectPanelUI* panel) {
    m_selectPanel = panel;
    m_pictures.clear();
    if (panel)
        m_pictures.emplace_back(panel);
}

void DevicePage::ClearButtonTables() {
    for (auto& button : m_keyButtons)
        button = nullptr;
    for (auto& button : m_lightButtons)
        button = nullptr;
}

bool DevicePage::SplitIndexedName(const QString& text, QString* prefix, int* number) {
    static const QRegularExpression kTrailingNumber(QStringLiteral("^(.*\\D)?(\\d+)$"));
    const QRegularExpressionMatch m = kTrailingNumber.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const int n = m.captured(2).toInt(&ok);
    if (!ok) // more digits than an int holds: no button of any page
        return false;
    *prefix = m.captured(1);
    *number = n;
    return true;
}

void DevicePage::EnterKeyButton(CDeviceKeyButtonUI* button) {
    QString prefix;
    int n = 0;
    if (SplitIndexedName(button->GetName(), &prefix, &n) &&
        prefix.compare(QLatin1String("key_"), Qt::CaseInsensitive) == 0 && n < KeyCount())
        m_keyButtons[n] = button;
    if (SplitIndexedName(button->GetUserData(), &prefix, &n) &&
        prefix.compare(QLatin1String("light_"), Qt::CaseInsensitive) == 0)
        EnterLightButton(n, button);
}

bool DevicePage::EnterLightButton(int n, CDeviceKeyButtonUI* button) {
    if (n < 0 || n >= LightCount() || !button)
        return false;
    m_lightButtons[n] = button;
    button->SetLight(kWhite, kOpaque, true);
    return true;
}

// --- Notifications -------------------------------------------------------------------------

bool DevicePage::IsOwnDescendant(const CControlUI* control) const {
    // By the widget tree, not by name: a control elsewhere with the same name as one
    // of the page's controls must not reach this page.
    return control && control != this && isAncestorOf(control);
}

void DevicePage::Notify(TNotifyUI& msg) {
    if (!IsOwnDescendant(msg.pSender))
        return;
    TIVREL_DEBUG(QStringLiteral("测试成功   、n"));
    DispatchNotify(msg);
}

void DevicePage::SetNotifyHandler(const QString& type, NotifyHandler handler) {
    if (handler)
        m_notifyHandlers.insert(type, std::move(handler));
    else
        m_notifyHandlers.remove(type);
}

bool DevicePage::DispatchNotify(TNotifyUI& msg) {
    const auto it = m_notifyHandlers.constFind(msg.sType);
    if (it == m_notifyHandlers.constEnd())
        return false;
    const NotifyHandler handler = it.value(); // a handler may replace itself
    handler(msg);
    return true;
}

CControlUI* DevicePage::FindPageControl(const QString& name) const {
    return FindSubControl(name);
}

// --- Virtual operations --------------------------------------------------------------------

void DevicePage::BuildKeyMaps() {
    if (m_pageLayoutFile.isEmpty()) {
        SetLightCount(0);
        SetKeyCount(0);
        return;
    }
    ClearButtonTables();
    CSelectPanelUI* panel = nullptr;
    for (CControlUI* child : Items()) {
        if (child->GetClass() == QLatin1String("SelectPanel")) {
            panel = qobject_cast<CSelectPanelUI*>(child);
            break;
        }
    }
    m_selectPanel = panel;
    if (!panel)
        return;
    for (int i = 0; i < panel->GetCount(); ++i) {
        auto* button = qobject_cast<CDeviceKeyButtonUI*>(panel->GetItemAt(i));
        if (button && button->GetClass() == QLatin1String("DeviceKeyButton"))
            EnterKeyButton(button);
    }
}

int DevicePage::ApplyProfile() {
    return 0;
}

int DevicePage::EffectBreathing() {
    return m_engine.EffectBreathing();
}
int DevicePage::EffectBreathingFourColours() {
    return m_engine.EffectBreathingFourColours();
}
int DevicePage::EffectStatic() {
    return m_engine.EffectStatic();
}
int DevicePage::EffectSpectrum() {
    return m_engine.EffectSpectrum();
}
int DevicePage::EffectBlink() {
    return m_engine.EffectBlink();
}
int DevicePage::EffectBlinkFourColours() {
    return m_engine.EffectBlinkFourColours();
}
int DevicePage::EffectOff() {
    return m_engine.EffectOff();
}

void DevicePage::PaintLightButtons(bool dark) {
    if (!m_engine.HostLightingControl())
        return;
    for (int i = 0; i < LightCount(); ++i) {
        CDeviceKeyButtonUI* button = m_lightButtons[i];
        if (!button || !button->IsVisible())
            continue;
        const LightColour c = dark ? LightColour{} : m_engine.GetKeyColour(i);
        button->SetLight(ButtonColourOf(c), c.brightness, true);
    }
    m_engine.BuildFrame(m_lastFrame, dark);
}

void DevicePage::SendLightFrame() {
    PaintLightButtons(false);
}

void DevicePage::SendLightFrameDark() {
    PaintLightButtons(true);
}

void DevicePage::SetKeyColour(int light, const LightColour& colour) {
    m_engine.SetKeyColour(light, colour);
}

LightColour DevicePage::GetKeyColour(int light) const {
    return m_engine.GetKeyColour(light);
}

void DevicePage::OnInitialRead() {}
void DevicePage::OnResync() {}
void DevicePage::PollStatus() {}

bool DevicePage::IsLinkUp() {
    return true;
}

int DevicePage::ReloadProfile() {
    return 0;
}
void DevicePage::RefreshPanels() {}
void DevicePage::RefreshKeyPanel() {}
void DevicePage::LoadDefaults() {}

QList<int> DevicePage::GetMacroList() {
    return {};
}

int DevicePage::WriteKeys(const std::vector<KeyListEntry>& keyList) {
    (void)keyList;
    return 0;
}
int DevicePage::WriteStoredKeys() {
    return 0;
}
int DevicePage::WriteStoredSecondKeys() {
    return 0;
}
int DevicePage::WriteSecondKeys(const std::vector<KeyListEntry>& keyList) {
    (void)keyList;
    return 0;
}
int DevicePage::WriteMacros(const QList<int>& macroSlots) {
    (void)macroSlots;
    return 0;
}
int DevicePage::WriteLighting(int slot) {
    (void)slot;
    return 0;
}
void DevicePage::LoadLightingConfig() {}

void DevicePage::SetKeyIndexMap(const KeyIndexMap& map) {
    m_keyIndexMap = map;
}

void DevicePage::DecayLightLevel(int light, int schedule) {
    m_engine.DecayLightLevel(light, schedule);
}

void DevicePage::MarkActiveLights() {
    m_engine.MarkActiveLights();
}

void DevicePage::RotateWave(bool towardsEnd) {
    m_engine.RotateWave(towardsEnd);
}

void DevicePage::ClearEffectState() {
    m_engine.ClearEffectState();
}

void DevicePage::SelectFunctionTab(int value) {
    m_functionTab = value;
    auto* functions = FindPageControlAs<CTabLayoutUI>(QStringLiteral("device_function_switch"));
    auto* keyFunctions =
        FindPageControlAs<CTabLayoutUI>(QStringLiteral("device_key_function_switch"));
    if (!functions || !keyFunctions)
        return;
    for (const FunctionTabRow& row : kFunctionTabs) {
        if (row.value == value) {
            functions->SelectItem(row.functionTab);
            return;
        }
    }
    const bool keyPageFamily =
        m_familyKind == DEVICE_KIND_MOUSE || m_familyKind == DEVICE_KIND_KEYBOARD;
    if (value == kKeyPageValue && keyPageFamily) {
        functions->SelectItem(kKeyPageTab);
        return;
    }
    // Other families take 4 like 7.
    const int keyValue = value == kKeyPageValue ? 7 : value;
    functions->SelectItem(0);
    keyFunctions->SelectItem(KeyFunctionTabOf(keyValue));
}

CKeySetControlUI* DevicePage::KeyPanel() const {
    return FindPageControlAs<CKeySetControlUI>(QStringLiteral("KeySetControlItem"));
}

CMacroControlUI* DevicePage::MacroPanel() const {
    return FindPageControlAs<CMacroControlUI>(QStringLiteral("MacroControlItem"));
}

int DevicePage::GetFunctionTab() const {
    return m_functionTab;
}

void DevicePage::SetProfilePaths() {
    CBasicProfiledata* profile = ProfileData();
    PrepareProfileFolders();
    if (!profile || DeviceFolderName().isEmpty())
        return;
    const QString folder = DeviceFolder();
    if (!profile->SetProfileFile(folder, CurrentProfileId()))
        profile->SetProfilePath(QString());
    profile->SetLightConfigPath(folder + LightConfigBaseName() + QStringLiteral(".config"));
}

void DevicePage::PrepareProfileFolders() {
    if (CBasicProfiledata* profile = ProfileData(); profile && !DeviceFolderName().isEmpty())
        profile->SetDefaultProfilePath(DefaultDataFile());
}

QStringList DevicePage::OtherProfilePaths() const {
    QStringList others;
    if (DeviceFolderName().isEmpty())
        return others;
    const ProfileListFile list(DeviceFolder(), DefaultDataFile());
    const QString current = GetProfilePath();
    for (const ProfileListEntry& entry : list.Entries()) {
        const QString path = list.ProfilePathOf(entry.id);
        if (!path.isEmpty() && path != current)
            others.append(path);
    }
    return others;
}

void DevicePage::ScheduleResync(UINT delayMs) {
    CControlUI* item = ListItem();
    CPaintManagerUI* manager = item ? item->GetManager() : nullptr;
    if (manager && manager->SetTimer(item, kTimerResync, delayMs))
        return;
    QTimer::singleShot(static_cast<int>(delayMs), this, [this] { OnResync(); });
}

void DevicePage::SetUpProfilePanel(DeviceKind kind) {
    auto* panel =
        FindPageControlAs<IProfilePanel>(QString::fromLatin1(IProfilePanel::kControlName));
    if (DeviceFolderName().isEmpty() || !panel)
        return;
    panel->Setup(kind, DeviceFolder(), DefaultDataFile());
    if (!panel->SelectedId().isEmpty())
        SetCurrentProfileId(panel->SelectedId());
}

void DevicePage::AdoptSelectedProfile() {
    if (!CurrentProfileId().isEmpty() || DeviceFolderName().isEmpty())
        return;
    ProfileListFile list(DeviceFolder(), DefaultDataFile());
    const QList<ProfileListEntry> entries = list.Load();
    const int selected = list.Selected();
    if (selected >= 0 && selected < entries.size())
        SetCurrentProfileId(entries[selected].id);
}

QString DevicePage::GetProfilePath() const {
    return {};
}

void DevicePage::SaveProfile() {}

void DevicePage::SetPageNumber(int number) {
    m_pageNumber = number;
}

int DevicePage::GetPageNumber() const {
    return m_pageNumber;
}

void DevicePage::SetLightParams(const std::array<DWORD, 4>& words) {
    const LightInfo info = LightInfo::FromWords(words);
    LightParams params = m_engine.GetLightParams();
    static_cast<LightSetting&>(params) = info;
    m_engine.SetLightParams(params);
}

std::array<DWORD, 4> DevicePage::GetLightParams() const {
    LightInfo info;
    static_cast<LightSetting&>(info) = m_engine.GetLightParams();
    return info.ToWords();
}

void DevicePage::SetPanelColour(BYTE red, BYTE green, BYTE blue) {
    m_panelColour = {red, green, blue};
    if (auto* panel = dynamic_cast<ILightingPanelColour*>(m_lightingPanel.data()))
        panel->SetPanelColour(red, green, blue);
}

void DevicePage::GetPanelColour() {
    if (auto* panel = dynamic_cast<ILightingPanelColour*>(m_lightingPanel.data()))
        m_panelColour = panel->PanelColour();
}

void DevicePage::SelectKeyForEditing(int value) {
    m_keyForEditing = value;
}

void DevicePage::SelectSecondKeyForEditing(int value) {
    m_secondKeyForEditing = value;
}

void DevicePage::SetMusicBands(const std::vector<int>& bands) {
    (void)bands;
}

void DevicePage::SetColourSyncValues(const std::array<int, 6>& values) {
    (void)values;
}

void DevicePage::ShowPowerStatusOnItem(
    const std::array<BYTE, IDevicePowerDisplay::kStatusSize>& status) {
    if (auto* power = dynamic_cast<IDevicePowerDisplay*>(m_powerItem.data()))
        power->ShowPowerStatus(status);
}

bool DevicePage::OpenEventInterface(DeviceKind, const QString&) {
    return false;
}

ThreadWaitResult DevicePage::CloseEventInterface(DeviceKind) {
    return ThreadWaitResult::NoStopEvent;
}

void DevicePage::SetLogoRecord(int) {}

void DevicePage::SetCurrentProfileId(const QString& id) {
    m_profileId = id;
}

QString DevicePage::CurrentProfileId() const {
    return m_profileId;
}

int DevicePage::WriteMacrosAndKeyTable() {
    const int macros = WriteMacros(GetMacroList());
    if (macros <= 0)
        WriteStoredKeys();
    return macros;
}

int DevicePage::WriteSwitchedProfile() {
    WriteLighting(0);
    return WriteMacrosAndKeyTable();
}

void DevicePage::RestoreFactoryDefaults() {
    LoadDefaults();
    RefreshPanels();
    Invalidate();
}
