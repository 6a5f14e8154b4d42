/*
 * Backs a device page that is a horizontal layout. It registers with its paint manager for
 * notifications, keeps only those sent by its own descendant controls, and routes them by message
 * type to handlers set with SetNotifyHandler. BuildKeyMaps fills the key and light button tables
 * from the first SelectPanel child by parsing each button's name and user data, so SetKeyCount and
 * SetLightCount must size those tables first. Lighting effects, key colours and light parameters
 * go to m_engine, and PaintLightButtons copies the engine's colours onto the light buttons before
 * building a frame. SelectFunctionTab maps a function value to tabs of two named tab layouts.
 */
#include "device/CRuvidiDUZDevice.h"

#include "platform/DebugLog.h"
#include "profile/DataFolders.h"
#include "uikit/CTabLayoutUI.h"

#include <QRegularExpression>

namespace {

// Every button entered into the light table starts lit white at full alpha, before any engine
// colour is painted onto it.
constexpr DWORD kWhite = 0xFFFFFF;
constexpr BYTE kOpaque = 255;

// Packs red into the low byte, green into the next and blue into the third, leaving the top byte
// zero; for example red 0x12, green 0x34, blue 0x56 gives 0x563412.
DWORD ButtonColourOf(const LightColour& c) {
    return DWORD{c.red} | DWORD{c.green} << 8 | DWORD{c.blue} << 16;
}

// Function tab values and the tab of "device_function_switch" each selects; the
// value 4 only for keyboards and mice (see SelectFunctionTab).
struct FunctionTabRow {
    int value;
    int functionTab;
};
// SelectFunctionTab searches this table before the key-page case, so a value listed here always
// wins; for example 8 shows tab 1 of the function switch and leaves the key switch untouched.
constexpr std::array<FunctionTabRow, 4> kFunctionTabs = {{{3, 1}, {8, 1}, {5, 2}, {9, 4}}};
constexpr int kKeyPageValue = 4;
constexpr int kKeyPageTab = 3;

// Tab of "device_key_function_switch" when "device_function_switch" shows tab 0.
int KeyFunctionTabOf(int value) {
    // For example 6 gives tab 1, 7 gives tab 2, and any unlisted value such as 1 or 3 falls to tab
    // 0.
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

CRuvidiDUZDevice::CRuvidiDUZDevice(QWidget* parent) : CHorizontalLayoutUI(parent) {}

// Unregisters from the paint manager first, so the manager keeps no pointer to the page being
// destroyed.
CRuvidiDUZDevice::~CRuvidiDUZDevice() {
    if (m_notifyManager)
        m_notifyManager->RemoveNotifier(this);
    // Closing the interfaces ends any transfer still waiting on them.
    m_channel.Shutdown();
    m_eventChannel.Shutdown();
}

void CRuvidiDUZDevice::DoInit() {
    CHorizontalLayoutUI::DoInit();
    CPaintManagerUI* manager = GetManager();
    // Registration follows the current manager. A repeated DoInit with the same manager adds
    // nothing, and a new manager replaces the old one, so the page is never registered twice.
    if (manager && manager != m_notifyManager) {
        if (m_notifyManager)
            m_notifyManager->RemoveNotifier(this);
        m_notifyManager = manager;
        manager->AddNotifier(this);
    }
}

// --- Channels and configuration -------------------------------------------------------

void CRuvidiDUZDevice::BindCatalogRow(const DeviceCatalogEntry& row) {
    m_catalogRow = row;
    // The kind is kept separately because SetHostLightingControl and SelectFunctionTab branch on
    // it.
    m_familyKind = row.kind;
    m_role = row.role;
}

void CRuvidiDUZDevice::SetKeyCount(int count) {
    // Negative counts clamp to zero. Growing adds null entries, and shrinking drops the highest
    // indices.
    m_keyButtons.resize(std::max(count, 0));
}

void CRuvidiDUZDevice::SetLightCount(int count) {
    const int n = std::max(count, 0);
    m_lightButtons.resize(n);
    m_engine.SetLightCount(n);
    // Unlike the button table, every record is reset to its default, including those of lights
    // that already existed.
    m_records14.assign(static_cast<std::size_t>(n), Record14{});
}

void CRuvidiDUZDevice::SetStatusPoll(bool enabled) {
    m_statusPoll = enabled;
    // Turning polling off also clears the pause, so a later re-enable starts unpaused.
    if (!enabled)
        m_statusPollPaused = false;
    if (auto* power = dynamic_cast<IDevicePowerDisplay*>(m_powerItem.data()))
        power->SetStatusPollEnabled(enabled);
}

bool CRuvidiDUZDevice::SetStatusPollPaused(bool paused) {
    // Pausing is refused while polling is off; unpausing always succeeds.
    if (paused && !m_statusPoll)
        return false;
    m_statusPollPaused = paused;
    return true;
}

void CRuvidiDUZDevice::SetPowerItem(CControlUI* item) {
    m_powerItem = item;
    // The new item is told the current polling state, so it matches whatever SetStatusPoll set
    // earlier.
    if (auto* power = dynamic_cast<IDevicePowerDisplay*>(item))
        power->SetStatusPollEnabled(m_statusPoll);
}

void CRuvidiDUZDevice::SetHostLightingControl(bool on) {
    m_engine.SetHostLightingControl(on);
    // Only keyboards get the LightControl request, and only when control is being taken, not when
    // it is released.
    if (on && m_familyKind == DEVICE_KIND_KEYBOARD)
        m_channel.LightControl();
}

QString CRuvidiDUZDevice::DeviceFolder() const {
    return DeviceDataFolder(m_deviceFolderName);
}

QString CRuvidiDUZDevice::DefaultDataFile() const {
    return FactoryProfilePath(m_deviceFolderName);
}

// --- Tables ------------------------------------------------------------------------------

CDeviceKeyButtonUI* CRuvidiDUZDevice::KeyButton(int index) const {
    // Out-of-range indices give null, as do slots that BuildKeyMaps has not filled.
    return index >= 0 && index < m_keyButtons.size() ? m_keyButtons[index].data() : nullptr;
}

CDeviceKeyButtonUI* CRuvidiDUZDevice::LightButton(int index) const {
    return index >= 0 && index < m_lightButtons.size() ? m_lightButtons[index].data() : nullptr;
}

const CRuvidiDUZDevice::Record14& CRuvidiDUZDevice::Record14At(int light) const {
    // Out-of-range lights read one shared default record instead of failing; SetRecord14 ignores
    // the same indices.
    static const Record14 kEmpty{};
    if (light < 0 || static_cast<std::size_t>(light) >= m_records14.size())
        return kEmpty;
    return m_records14[static_cast<std::size_t>(light)];
}

void CRuvidiDUZDevice::SetRecord14(int light, const Record14& record) {
    if (light >= 0 && static_cast<std::size_t>(light) < m_records14.size())
        m_records14[static_cast<std::size_t>(light)] = record;
}

// Entries are nulled, not removed, so KeyCount and LightCount keep their values for the next fill.
void CRuvidiDUZDevice::ClearButtonTables() {
    for (auto& button : m_keyButtons)
        button = nullptr;
    for (auto& button : m_lightButtons)
        button = nullptr;
}

bool CRuvidiDUZDevice::SplitIndexedName(const QString& text, QString* prefix, int* number) {
    // The optional group must end in a non-digit, so the digit group takes the whole trailing run.
    // For example key_12 splits into key_ and 12, and a bare 12 gives an empty prefix. The number
    // can never be negative.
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

void CRuvidiDUZDevice::EnterKeyButton(CDeviceKeyButtonUI* button) {
    QString prefix;
    int n = 0;
    // The name and the user data are checked separately, so one button can sit in both tables, for
    // example name key_5 with user data light_9. A key number at or above KeyCount is ignored.
    if (SplitIndexedName(button->GetName(), &prefix, &n) &&
        prefix.compare(QLatin1String("key_"), Qt::CaseInsensitive) == 0 && n < KeyCount())
        m_keyButtons[n] = button;
    if (SplitIndexedName(button->GetUserData(), &prefix, &n) &&
        prefix.compare(QLatin1String("light_"), Qt::CaseInsensitive) == 0)
        EnterLightButton(n, button);
}

bool CRuvidiDUZDevice::EnterLightButton(int n, CDeviceKeyButtonUI* button) {
    if (n < 0 || n >= LightCount() || !button)
        return false;
    m_lightButtons[n] = button;
    button->SetLight(kWhite, kOpaque, true);
    return true;
}

// --- Notifications -------------------------------------------------------------------------

bool CRuvidiDUZDevice::IsOwnDescendant(const CControlUI* control) const {
    // By the widget tree, not by name: a control elsewhere with the same name as one
    // of the page's controls must not reach this page.
    return control && control != this && isAncestorOf(control);
}

void CRuvidiDUZDevice::Notify(TNotifyUI& msg) {
    // Notifications from controls outside this page's widget tree are dropped before dispatch.
    if (!IsOwnDescendant(msg.pSender))
        return;
    TIVREL_DEBUG(QStringLiteral("测试成功   、n"));
    DispatchNotify(msg);
}

void CRuvidiDUZDevice::SetNotifyHandler(const QString& type, NotifyHandler handler) {
    // An empty handler unregisters the type; a non-empty one replaces any handler already set for
    // it.
    if (handler)
        m_notifyHandlers.insert(type, std::move(handler));
    else
        m_notifyHandlers.remove(type);
}

bool CRuvidiDUZDevice::DispatchNotify(TNotifyUI& msg) {
    const auto it = m_notifyHandlers.constFind(msg.sType);
    // Returns false for types with no handler, so the caller can tell unhandled messages apart.
    if (it == m_notifyHandlers.constEnd())
        return false;
    const NotifyHandler handler = it.value(); // a handler may replace itself
    handler(msg);
    return true;
}

CControlUI* CRuvidiDUZDevice::FindPageControl(const QString& name) const {
    return FindSubControl(name);
}

// --- Virtual operations --------------------------------------------------------------------

void CRuvidiDUZDevice::BuildKeyMaps() {
    // Without a layout file there are no buttons, so both tables are emptied rather than just
    // nulled.
    if (m_pageLayoutFile.isEmpty()) {
        SetLightCount(0);
        SetKeyCount(0);
        return;
    }
    // Nulls the old entries, so buttons missing from the new layout do not linger.
    ClearButtonTables();
    CSelectPanelUI* panel = nullptr;
    for (CControlUI* child : Items()) {
        if (child->GetClass() == QLatin1String("SelectPanel")) {
            panel = qobject_cast<CSelectPanelUI*>(child);
            break;
        }
    }
    // Stored even when null, so a layout without a SelectPanel forgets the previous panel and
    // leaves both tables empty.
    m_selectPanel = panel;
    if (!panel)
        return;
    for (int i = 0; i < panel->GetCount(); ++i) {
        auto* button = qobject_cast<CDeviceKeyButtonUI*>(panel->GetItemAt(i));
        // Items of other classes are skipped, and a failed cast gives null, so only key buttons
        // are entered.
        if (button && button->GetClass() == QLatin1String("DeviceKeyButton"))
            EnterKeyButton(button);
    }
}

int CRuvidiDUZDevice::ApplyProfile() {
    return 0;
}

int CRuvidiDUZDevice::EffectBreathing() {
    return m_engine.EffectBreathing();
}
int CRuvidiDUZDevice::EffectBreathingFourColours() {
    return m_engine.EffectBreathingFourColours();
}
int CRuvidiDUZDevice::EffectStatic() {
    return m_engine.EffectStatic();
}
int CRuvidiDUZDevice::EffectSpectrum() {
    return m_engine.EffectSpectrum();
}
int CRuvidiDUZDevice::EffectBlink() {
    return m_engine.EffectBlink();
}
int CRuvidiDUZDevice::EffectBlinkFourColours() {
    return m_engine.EffectBlinkFourColours();
}
int CRuvidiDUZDevice::EffectOff() {
    return m_engine.EffectOff();
}

void CRuvidiDUZDevice::PaintLightButtons(bool dark) {
    // Without host lighting control, neither the buttons nor m_lastFrame change.
    if (!m_engine.HostLightingControl())
        return;
    for (int i = 0; i < LightCount(); ++i) {
        CDeviceKeyButtonUI* button = m_lightButtons[i];
        // Hidden buttons and unfilled slots are skipped, but the frame is still built from the
        // engine afterwards.
        if (!button || !button->IsVisible())
            continue;
        // In dark mode every shown button gets a default-constructed colour and brightness instead
        // of the engine's colour.
        const LightColour c = dark ? LightColour{} : m_engine.GetKeyColour(i);
        button->SetLight(ButtonColourOf(c), c.brightness, true);
    }
    m_lastFrame = m_engine.BuildFrame(dark);
}

void CRuvidiDUZDevice::SendLightFrame() {
    PaintLightButtons(false);
}

void CRuvidiDUZDevice::SendLightFrameDark() {
    PaintLightButtons(true);
}

void CRuvidiDUZDevice::SetKeyColour(int light, const LightColour& colour) {
    m_engine.SetKeyColour(light, colour);
}

LightColour CRuvidiDUZDevice::GetKeyColour(int light) const {
    return m_engine.GetKeyColour(light);
}

void CRuvidiDUZDevice::OnInitialRead() {}
void CRuvidiDUZDevice::OnResync() {}
void CRuvidiDUZDevice::OnTimer1003() {}
void CRuvidiDUZDevice::OnTimer1004() {}
void CRuvidiDUZDevice::PollStatus() {}

bool CRuvidiDUZDevice::IsLinkUp() {
    return true;
}

int CRuvidiDUZDevice::ReloadProfile() {
    return 0;
}
int CRuvidiDUZDevice::Reserved21() {
    return 0;
}
void CRuvidiDUZDevice::RefreshPanels() {}
void CRuvidiDUZDevice::Reserved23() {}
void CRuvidiDUZDevice::Reserved24() {}
void CRuvidiDUZDevice::RefreshKeyPanel() {}
void CRuvidiDUZDevice::LoadDefaults() {}

QList<int> CRuvidiDUZDevice::GetMacroList() {
    return {};
}

int CRuvidiDUZDevice::WriteKeys(const std::vector<KeyListEntry>& keyList) {
    (void)keyList;
    return 0;
}
int CRuvidiDUZDevice::WriteKeyExtra() {
    return 0;
}
int CRuvidiDUZDevice::WriteKeyExtra2() {
    return 0;
}
int CRuvidiDUZDevice::WriteKeys2(const std::vector<KeyListEntry>& keyList) {
    (void)keyList;
    return 0;
}
int CRuvidiDUZDevice::WriteMacros(const QList<int>& macroSlots) {
    (void)macroSlots;
    return 0;
}
int CRuvidiDUZDevice::WriteLighting(int slot) {
    (void)slot;
    return 0;
}
void CRuvidiDUZDevice::LoadLightingConfig() {}

void CRuvidiDUZDevice::SetKeyIndexMap(const KeyIndexMap& map) {
    m_keyIndexMap = map;
}

void CRuvidiDUZDevice::DecayLightLevel(int light, int schedule) {
    m_engine.DecayLightLevel(light, schedule);
}

void CRuvidiDUZDevice::MarkActiveLights() {
    m_engine.MarkActiveLights();
}

void CRuvidiDUZDevice::RotateWave(bool towardsEnd) {
    m_engine.RotateWave(towardsEnd);
}

void CRuvidiDUZDevice::ClearEffectState() {
    m_engine.ClearEffectState();
}

void CRuvidiDUZDevice::SelectFunctionTab(int value) {
    m_functionTab = value;
    auto* functions = FindPageControlAs<CTabLayoutUI>(QStringLiteral("device_function_switch"));
    auto* keyFunctions =
        FindPageControlAs<CTabLayoutUI>(QStringLiteral("device_key_function_switch"));
    // m_functionTab is kept even when either tab layout is missing, so GetFunctionTab still
    // returns the requested value.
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
    // Value 4 reaches this point for every family. A mouse or keyboard shows function tab 3, and
    // any other family is treated as 7 and shows function tab 0 with key tab 2.
    if (value == kKeyPageValue && keyPageFamily) {
        functions->SelectItem(kKeyPageTab);
        return;
    }
    // Other families take 4 like 7.
    const int keyValue = value == kKeyPageValue ? 7 : value;
    // Every value not handled above, such as 2, shows function tab 0 and takes its key tab from
    // KeyFunctionTabOf; 2 gives key tab 1.
    functions->SelectItem(0);
    keyFunctions->SelectItem(KeyFunctionTabOf(keyValue));
}

int CRuvidiDUZDevice::GetFunctionTab() const {
    return m_functionTab;
}

void CRuvidiDUZDevice::SetProfilePaths() {}

QString CRuvidiDUZDevice::GetProfilePath() const {
    return {};
}

void CRuvidiDUZDevice::SaveProfile() {}

void CRuvidiDUZDevice::SetPageNumber(int number) {
    m_pageNumber = number;
}

int CRuvidiDUZDevice::GetPageNumber() const {
    return m_pageNumber;
}

void CRuvidiDUZDevice::SetLightParams(const std::array<DWORD, 4>& words) {
    // The four words are decoded into a LightInfo. Only its mode, brightness, speed, direction,
    // colourful flag and colour fields overwrite the engine's current parameters, and any other
    // parameter fields keep their values.
    const LightInfo info = LightInfo::FromWords(words);
    LightParams params = m_engine.GetLightParams();
    params.mode = info.selectItem;
    params.brightness = info.light;
    params.speed = info.speed;
    params.direction = info.fx;
    params.colourful = info.multiColor;
    params.red = info.red;
    params.green = info.green;
    params.blue = info.blue;
    m_engine.SetLightParams(params);
}

void CRuvidiDUZDevice::SetPanelColour(BYTE red, BYTE green, BYTE blue) {
    // The colour is cached even when the lighting panel does not implement ILightingPanelColour.
    m_panelColour = {red, green, blue};
    if (auto* panel = dynamic_cast<ILightingPanelColour*>(m_lightingPanel.data()))
        panel->SetPanelColour(red, green, blue);
}

void CRuvidiDUZDevice::GetPanelColour() {
    // Refreshes the cache from the panel; with no such panel, the cached colour stays as it was.
    if (auto* panel = dynamic_cast<ILightingPanelColour*>(m_lightingPanel.data()))
        m_panelColour = panel->PanelColour();
}

void CRuvidiDUZDevice::SetOption1(int value) {
    m_option1 = value;
}

void CRuvidiDUZDevice::SetOption2(int value) {
    m_option2 = value;
}

void CRuvidiDUZDevice::SetMusicBands(const std::vector<int>& bands) {
    (void)bands;
}

void CRuvidiDUZDevice::SetColourSyncValues(const std::array<int, 6>& values) {
    (void)values;
}

void CRuvidiDUZDevice::ShowPowerStatusOnItem(
    const std::array<BYTE, IDevicePowerDisplay::kStatusSize>& status) {
    // The status is dropped when the power item is missing or does not implement
    // IDevicePowerDisplay.
    if (auto* power = dynamic_cast<IDevicePowerDisplay*>(m_powerItem.data()))
        power->ShowPowerStatus(status);
}
