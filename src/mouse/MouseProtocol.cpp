#include "mouse/MouseProtocol.h"

#include "macro/FireKeySets.h"
#include "macro/MacroStore.h"
#include "mouse/AssignmentEncoding.h"
#include "platform/DebugLog.h"

#include <algorithm>
#include <cstring>

using tivrel::CH_OK;
using tivrel::CommandChannel;

namespace {

constexpr std::size_t kMacroCapacityUnit = 128;
constexpr std::size_t kInfoKeyCount = 5;
constexpr std::size_t kInfoMacroUnits = 6;

std::span<const BYTE> BytesOf(const PerformanceBlock& block) {
    return {reinterpret_cast<const BYTE*>(&block), sizeof(block)};
}

std::span<const BYTE> BytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const BYTE*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

constexpr int kEventSize = static_cast<int>(sizeof(DeviceEvent));

// Bytes of the image of the macros at these index positions.
int MacroImageSize(const MacroStore& store, const QList<int>& positions) {
    const QList<MacroIndexEntry> entries = store.LoadIndex();
    std::vector<DeviceMemoryImage::EventList> lists;
    for (const int i : positions) {
        DeviceMemoryImage::EventList list;
        if (i >= 0 && i < entries.size())
            list.resize(static_cast<std::size_t>(store.LoadEvents(entries[i].guid).size()));
        lists.push_back(std::move(list));
    }
    return DeviceMemoryImage::RequiredSize(lists);
}

LightParams ParamsOf(const LightInfo& info, const LightParams& base) {
    LightParams p = base;
    static_cast<LightSetting&>(p) = info;
    return p;
}

} // namespace

MouseProtocol::MouseProtocol(CommandChannel& channel, CMouseProfiledata& profile,
                             LightEffectEngine& engine, IMousePageView& view)
    : m_channel(channel), m_profile(profile), m_engine(engine), m_view(view) {}

bool MouseProtocol::Gate() {
    // By cable the channel answers true without sending anything.
    return m_channel.IsOpen() && m_channel.LinkQuery();
}

void MouseProtocol::EndAfterFailure() {
    if (Gate())
        m_channel.ConfigEnd();
}

int MouseProtocol::MacroCount() const {
    return MacroStore(m_folder).Count();
}

bool MouseProtocol::RefreshInfo() {
    std::array<BYTE, kInfoSize> info{};
    if (!Gate() || m_channel.ReadInfo(info) != CH_OK)
        return false;
    m_info = info;
    return true;
}

void MouseProtocol::TakeProfileRecords() {
    m_keyList = m_profile.GetKeyList();
    const LightInfo light = m_profile.GetLightInfo();
    m_engine.SetLightParams(ParamsOf(light, m_engine.GetLightParams()));
    m_profile.GetLightList();
    m_profile.GetDpiStages();
    m_profile.GetSystemStages();
}

int MouseProtocol::ReadKeyTable() {
    if (!Gate())
        return 0;
    m_channel.ConfigBegin(); // its answer does not decide anything
    std::array<BYTE, kInfoSize> info{};
    if (!Gate())
        return 0;
    if (m_channel.ReadInfo(info) != CH_OK) {
        EndAfterFailure();
        return 0;
    }
    m_info = info;
    const int keyCount = m_info[kInfoKeyCount];
    const std::size_t length = 3 * static_cast<std::size_t>(keyCount);
    if (!m_channel.SetBlockLength(static_cast<unsigned>(length))) {
        EndAfterFailure();
        return 0;
    }
    std::array<BYTE, kKeyTableSize> table{};
    if (!Gate())
        return 0;
    if (m_channel.ReadKeys(std::span<BYTE>(table.data(), length)) != CH_OK) {
        EndAfterFailure();
        return 0;
    }
    if (!Gate())
        return 0;
    m_channel.ConfigEnd();
    m_keyTable = table;
    m_keyTableLength = length;
    m_keyTableRead = true;
    m_keyMap.Build(m_keyTable, keyCount);
    m_view.SetDpiRanges();
    return 1;
}

int MouseProtocol::ReadPerformanceBlock(int* profileIndex) {
    m_channel.SetPreviewPaused(false);
    // A read that reaches no mouse changes nothing: a block of zeros would be saved.
    if (!m_channel.IsOpen())
        return 0;
    std::array<BYTE, sizeof(PerformanceBlock)> raw{};
    BYTE index = static_cast<BYTE>(m_profileIndex);
    if (!Gate() || m_channel.ReadData(std::span<BYTE>(&index, 1), 0) != CH_OK)
        return 0;
    const auto address = static_cast<WORD>(index * kPerformanceBlockStride);
    if (!Gate() || m_channel.ReadData(raw, address) != CH_OK)
        return 0;
    PerformanceBlock block;
    std::memcpy(static_cast<void*>(&block), raw.data(), sizeof(block));
    block.profileIndex = index;
    m_profileIndex = index;
    if (profileIndex)
        *profileIndex = index;
    block.modeCode = ModeIndexOfCode(m_modeCodes, block.modeCode);
    block.reserved9 = 0;
    KeepFieldsInRange(block);
    m_block = block;

    LightParams params = m_engine.GetLightParams(); // the direction stays the profile's
    params.mode = block.modeCode;
    params.brightness = block.brightness;
    params.speed =
        static_cast<BYTE>(kMaxLightSpeed - std::min(block.invertedSpeed, kMaxLightSpeed));
    params.colourful = block.multiColor;
    params.red = block.red;
    params.green = block.green;
    params.blue = block.blue;
    m_engine.SetLightParams(params);

    m_profile.SetActiveStage(block.activeStage);
    LightInfo light = m_profile.GetLightInfo();
    // The direction stays the profile's.
    const BYTE direction = light.direction;
    static_cast<LightSetting&>(light) = params;
    light.direction = direction;
    m_profile.SetLightInfo(light);
    m_profile.Save();
    m_view.SetLightingAvailable(block.lightingAvailable != 0);
    return 1;
}

// A value the mouse reports outside its field's range is the mouse's fault; the
// profile's value stands instead, so it is never saved nor written back.
void MouseProtocol::KeepFieldsInRange(PerformanceBlock& block) {
    const LightInfo light = m_profile.GetLightInfo();
    auto keep = [](BYTE& field, int max, BYTE fallback, const char* name) {
        if (field <= max)
            return;
        TIVREL_DEBUG(QStringLiteral("mouse sent %1 %2 (0-%3 allowed); the profile's %4 stays")
                         .arg(QLatin1String(name))
                         .arg(field)
                         .arg(max)
                         .arg(fallback));
        field = fallback;
    };
    // A mode code the list does not know stays: the mouse may have effects of its own.
    keep(block.brightness, lighttables::kLevelCount - 1, light.brightness, "brightness");
    keep(block.invertedSpeed, kMaxLightSpeed,
         static_cast<BYTE>(kMaxLightSpeed - std::min(light.speed, kMaxLightSpeed)), "speed");
    keep(block.multiColor, 1, light.colourful, "colour cycling");
    keep(block.activeStage, PerformanceBlock::kStageCount - 1,
         static_cast<BYTE>(m_profile.GetActiveStage()), "active stage");
    keep(block.lightingAvailable, 1, m_block.lightingAvailable, "lighting flag");
}

PerformanceSource MouseProtocol::ProfileSource() {
    PerformanceSource source;
    source.light = m_profile.GetLightInfo();
    source.stages = m_profile.GetDpiStages();
    source.activeStage = m_profile.GetActiveStage();
    const SystemStagesRecord system = m_profile.GetSystemStages();
    source.cableRateIndex = system.CableRateIndex();
    source.receiverRateIndex = system.ReceiverRateIndex();
    source.lightingAvailable = m_block.lightingAvailable;
    return source;
}

int MouseProtocol::WritePerformanceBlock(int slot) {
    const PerformanceBlock block = BuildPerformanceBlock(ProfileSource(), m_modeCodes);
    if (!Gate())
        return 0;
    m_channel.ConfigBegin();
    if (!Gate())
        return 0;
    const auto address = static_cast<WORD>(std::max(slot, 0) * kPerformanceBlockStride);
    const bool written = m_channel.WriteData(BytesOf(block), address) == CH_OK;
    if (!Gate())
        return 0;
    m_channel.ConfigEnd();
    if (!written)
        TIVREL_DEBUG(QStringLiteral("mouse refused the performance block"));
    return written ? 1 : 0;
}

QList<int> MouseProtocol::ListUsedMacros() const {
    const int macroCount = MacroCount();
    QList<int> macroSlots;
    const std::size_t buttons = std::min<std::size_t>(m_keyList.size(), kMouseButtonCount);
    for (std::size_t b = 0; b < buttons; ++b) {
        const KeyAssignment& a = m_keyList[b].current;
        if (!m_keyMap.IsMapped(static_cast<int>(b)) || !IsMacroType(a.type) || a.p1 >= macroCount)
            continue;
        if (!macroSlots.contains(a.p1))
            macroSlots.append(a.p1);
    }
    return macroSlots;
}

int MouseProtocol::WriteMacroImage(const QList<int>& macroSlots) {
    if (macroSlots.isEmpty())
        return 0;
    if (m_channel.IsOpen() && !RefreshInfo())
        return kMacroWriteFailed;
    const int capacity = static_cast<int>(m_info[kInfoMacroUnits] * kMacroCapacityUnit);
    const MacroStore store(m_folder);
    const int needed = MacroImageSize(store, macroSlots);
    // Too large: the number of events to remove, so one event over reports 1.
    if (needed > capacity)
        return (needed - capacity + kEventSize - 1) / kEventSize;
    const DeviceMemoryImage::Result image = store.BuildImage(macroSlots, capacity);
    if (image.overflow > 0)
        return image.overflow;
    if (image.bytes.isEmpty())
        return 0;
    if (!Gate())
        return kMacroWriteFailed;
    m_channel.ConfigBegin();
    if (!Gate())
        return kMacroWriteFailed;
    bool written = m_channel.WriteMacros(BytesOf(image.bytes)) == CH_OK;
    if (!Gate())
        return kMacroWriteFailed;
    // The mouse checks the image when the exchange ends.
    written = m_channel.ConfigEnd() == CH_OK && written;
    return written ? 0 : kMacroWriteFailed;
}

int MouseProtocol::WriteKeyTable(const std::vector<KeyListEntry>& keyList) {
    if (!m_channel.IsOpen())
        return 0;
    if (!m_keyTableRead) {
        // Without the mouse's own table every unmapped key would be overwritten.
        TIVREL_DEBUG(QStringLiteral("key table not read from the mouse yet; not written"));
        return 0;
    }
    if (!RefreshInfo())
        return 0;
    const std::size_t length = 3 * static_cast<std::size_t>(m_info[kInfoKeyCount]);
    if (!m_channel.SetBlockLength(static_cast<unsigned>(length)))
        return 0;
    std::array<BYTE, kKeyTableSize> table{};
    std::copy_n(m_keyTable.begin(), m_keyTableLength, table.begin());

    const int macroCount = MacroCount();
    QList<int> macroSlots;
    const std::size_t buttons = std::min<std::size_t>(keyList.size(), kMouseButtonCount);
    for (std::size_t b = 0; b < buttons; ++b) {
        const BYTE key = m_keyMap.DeviceKey(static_cast<int>(b));
        if (key == UiKeyMap::kNoKey)
            continue;
        KeyAssignment a = keyList[b].current;
        if (IsMacroType(a.type)) {
            if (a.p1 < macroCount) {
                if (!macroSlots.contains(a.p1))
                    macroSlots.append(a.p1);
                a.p1 = static_cast<BYTE>(macroSlots.indexOf(a.p1));
            } else {
                a = keyList[b].factory;
            }
        }
        table[3u * key] = a.type;
        table[3u * key + 1] = a.p1;
        table[3u * key + 2] = a.p2;
    }

    if (!Gate())
        return 0;
    m_channel.ConfigBegin();
    if (!Gate())
        return 0;
    const bool written =
        m_channel.WriteKeys(std::span<const BYTE>(table.data(), length), 0) == CH_OK;
    if (!Gate())
        return 0;
    m_channel.ConfigEnd();
    return written ? 1 : 0;
}

int MouseProtocol::WriteFireKeyImage() {
    if (m_channel.IsOpen() && !RefreshInfo())
        return 0;
    const DeviceMemoryImage::Result image = BuildFireKeyImage(m_folder);
    if (image.overflow > 0 || image.bytes.isEmpty())
        return 0;
    if (!Gate())
        return 0;
    m_channel.ConfigBegin();
    if (!Gate())
        return 0;
    bool written = m_channel.WriteFireKeys(BytesOf(image.bytes)) == CH_OK;
    if (!Gate())
        return 0;
    written = m_channel.ConfigEnd() == CH_OK && written;
    return written ? 1 : 0;
}

bool MouseProtocol::DropStaleMacroAssignments() {
    const int macroCount = MacroCount();
    bool changed = false;
    for (KeyListEntry& e : m_keyList) {
        if (IsMacroType(e.current.type) && e.current.p1 >= macroCount) {
            const WORD button = e.current.button;
            e.current = e.factory;
            e.current.button = button;
            changed = true;
        }
    }
    if (changed) {
        m_profile.SetKeyList(m_keyList);
        m_profile.Save();
        m_view.RefreshKeySummary();
    }
    return changed;
}

MouseProtocol::ProfileWriteResult MouseProtocol::WriteProfileToDevice() {
    ProfileWriteResult r;
    r.performance = WritePerformanceBlock(0);
    r.macros = WriteMacroImage(ListUsedMacros());
    if (r.macros <= 0) {
        r.keysAttempted = true;
        r.keys = WriteKeyTable(m_keyList);
    }
    return r;
}

int MouseProtocol::SaveAndSendPerformance() {
    m_profile.Save();
    const int first = WritePerformanceBlock(0);
    const int second = WritePerformanceBlock(0);
    const bool written = first == 1 && second == 1;
    if (!written && m_channel.IsOpen())
        TIVREL_DEBUG(QStringLiteral("mouse did not take the performance block; sent again later"));
    m_outOfStep = !written;
    m_view.ShowStatus(written ? "status_ready" : "status_mouse_write_failed");
    return written ? 1 : 0;
}

bool MouseProtocol::BlockDiffersFromProfile() {
    const PerformanceBlock wanted = BuildPerformanceBlock(ProfileSource(), m_modeCodes);
    return std::memcmp(wanted.stages, m_block.stages, sizeof(wanted.stages)) != 0 ||
           wanted.cableRateIndex != m_block.cableRateIndex ||
           wanted.receiverRateIndex != m_block.receiverRateIndex;
}

bool MouseProtocol::BringMouseInLine() {
    if (!m_outOfStep && !BlockDiffersFromProfile())
        return false;
    TIVREL_DEBUG(QStringLiteral("the mouse holds other settings than its profile: profile sent"));
    const bool written = WritePerformanceBlock(0) == 1 && WritePerformanceBlock(0) == 1;
    m_outOfStep = !written;
    if (written)
        m_block = BuildPerformanceBlock(ProfileSource(), m_modeCodes);
    m_view.ShowStatus(written ? "status_mouse_brought_in_line" : "status_mouse_write_failed");
    return written;
}

int MouseProtocol::ReadStatus(bool pollPaused, std::array<BYTE, kStatusSize>* status) {
    if (!m_channel.IsOpen() || pollPaused || !Gate())
        return 0;
    std::array<BYTE, kStatusSize> bytes{};
    if (m_channel.ReadStatus(bytes, 0) != CH_OK)
        return 0;
    bytes[3] = m_channel.IsReceiverPath() ? 1 : 0;
    if (status)
        *status = bytes;
    return 1;
}
