/*
 * Implements the mouse protocol. The anonymous-namespace functions are the exchanges: each is a
 * sequence of channel commands that touches no member state. The member functions wrap them as io
 * and apply lambdas for Exchange, which either runs both at once or hands them to m_exchanger, so
 * every change to members such as m_block, m_keyTable and the out-of-step marks happens in an
 * apply lambda. Reads fill the cached info block, key table, key map and performance block. Writes
 * build their bytes from the profile and those caches, so no key table can be written before one
 * was read. NoteWrite records each write's outcome in m_outOfStep and m_keysOutOfStep, which
 * BringMouseInLine and ResendIfOutOfStep use to send the profile again.
 */
#include "mouse/MouseProtocol.h"

#include "macro/FireKeySets.h"
#include "macro/MacroStore.h"
#include "mouse/AssignmentEncoding.h"
#include "platform/DebugLog.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

using tivrel::CH_OK;
using tivrel::CommandChannel;

namespace {

// The information block states the macro room at byte kInfoMacroUnits in units of this many bytes,
// and the key count at byte kInfoKeyCount; a room byte of 4 allows a 512-byte macro image.
constexpr std::size_t kMacroCapacityUnit = 128;
constexpr std::size_t kInfoKeyCount = 5;
constexpr std::size_t kInfoMacroUnits = 6;

// The block goes to the mouse as its raw in-memory bytes, so the struct's layout is what the mouse
// receives.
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
    // Only the number of events in each macro matters here: each list gets that many default
    // events so that RequiredSize can size the image, and a position outside the index adds an
    // empty list.
    for (const int i : positions) {
        DeviceMemoryImage::EventList list;
        if (i >= 0 && i < entries.size())
            list.resize(static_cast<std::size_t>(store.LoadEvents(entries[i].guid).size()));
        lists.push_back(std::move(list));
    }
    return DeviceMemoryImage::RequiredSize(lists);
}

// --- Exchanges: they run where the exchanger says and use only the channel ---------

using InfoBlockBytes = MouseProtocol::InfoBlockBytes;

// Open channel and, on the receiver, a linked mouse. By cable the channel answers
// true without sending anything.
bool Gate(CommandChannel& channel) {
    // Gate runs before every command, so a lost link stops a sequence before the next command is
    // sent.
    return channel.IsOpen() && channel.LinkQuery();
}

// Ends a configuration exchange that stopped early, when the mouse is reachable.
void EndAfterFailure(CommandChannel& channel) {
    // This only closes the configuration session; the answer to ConfigEnd is ignored here.
    if (Gate(channel))
        channel.ConfigEnd();
}

// Runs outside any configuration session; the writes use it to learn the key count and macro room
// as the mouse states them now.
std::optional<InfoBlockBytes> ReadInfoBlock(CommandChannel& channel) {
    InfoBlockBytes info{};
    if (!Gate(channel) || channel.ReadInfo(info) != CH_OK)
        return std::nullopt;
    return info;
}

std::optional<MouseProtocol::KeyTableRead> ExchangeReadKeyTable(CommandChannel& channel) {
    if (!Gate(channel))
        return std::nullopt;
    channel.ConfigBegin(); // its answer does not decide anything
    MouseProtocol::KeyTableRead read;
    if (!Gate(channel))
        return std::nullopt;
    if (channel.ReadInfo(read.info) != CH_OK) {
        EndAfterFailure(channel);
        return std::nullopt;
    }
    // Each key takes three bytes, so a mouse that states 12 keys gives a block length of 36.
    read.length = 3 * static_cast<std::size_t>(read.info[kInfoKeyCount]);
    // The block length must be set before ReadKeys so that the channel expects that many bytes.
    if (!channel.SetBlockLength(static_cast<unsigned>(read.length))) {
        EndAfterFailure(channel);
        return std::nullopt;
    }
    // When Gate fails after ConfigBegin, the function returns without ConfigEnd, because the mouse
    // is not reachable.
    if (!Gate(channel))
        return std::nullopt;
    if (channel.ReadKeys(std::span<BYTE>(read.table.data(), read.length)) != CH_OK) {
        EndAfterFailure(channel);
        return std::nullopt;
    }
    if (!Gate(channel))
        return std::nullopt;
    channel.ConfigEnd();
    return read;
}

// The one-byte read at address 0 overwrites read.index with the profile index the mouse reports,
// so the index passed in only seeds the buffer.
std::optional<MouseProtocol::BlockRead> ExchangeReadBlock(CommandChannel& channel, BYTE index) {
    MouseProtocol::BlockRead read;
    read.index = index;
    if (!Gate(channel) || channel.ReadData(std::span<BYTE>(&read.index, 1), 0) != CH_OK)
        return std::nullopt;
    // For index 2, the block is read at 2 * kPerformanceBlockStride.
    const auto address = static_cast<WORD>(read.index * kPerformanceBlockStride);
    if (!Gate(channel) || channel.ReadData(read.raw, address) != CH_OK)
        return std::nullopt;
    return read;
}

// One configuration exchange that writes the block at address; true when taken.
bool ExchangeWriteBlock(CommandChannel& channel, const PerformanceBlock& block, WORD address) {
    if (!Gate(channel))
        return false;
    channel.ConfigBegin();
    if (!Gate(channel))
        return false;
    // Only WriteData's answer decides the result; ConfigEnd is still sent after a refusal so that
    // the session is closed.
    const bool written = channel.WriteData(BytesOf(block), address) == CH_OK;
    if (!Gate(channel))
        return false;
    channel.ConfigEnd();
    if (!written)
        TIVREL_DEBUG(QStringLiteral("mouse refused the performance block"));
    return written;
}

// The key table with the length the mouse states now.
bool ExchangeWriteKeys(CommandChannel& channel,
                       const std::array<BYTE, MouseProtocol::kKeyTableSize>& table) {
    // The length comes from a fresh info block rather than m_keyTableLength, so the table is sent
    // at the length the mouse states now.
    const std::optional<InfoBlockBytes> info = ReadInfoBlock(channel);
    if (!info)
        return false;
    const std::size_t length = 3 * static_cast<std::size_t>((*info)[kInfoKeyCount]);
    if (!channel.SetBlockLength(static_cast<unsigned>(length)))
        return false;
    if (!Gate(channel))
        return false;
    channel.ConfigBegin();
    if (!Gate(channel))
        return false;
    // Unlike the image write, the answer to ConfigEnd does not count here.
    const bool written = channel.WriteKeys(std::span<const BYTE>(table.data(), length), 0) == CH_OK;
    if (!Gate(channel))
        return false;
    channel.ConfigEnd();
    return written;
}

enum class ImageKind { Macros, FireKeys };

// A macro or fire-key image; the mouse checks it when the exchange ends. An image
// larger than the macro room the mouse states now is not sent.
bool ExchangeWriteImage(CommandChannel& channel, ImageKind kind, const QByteArray& image) {
    const std::optional<InfoBlockBytes> info = ReadInfoBlock(channel);
    if (!info)
        return false;
    // Only macro images are checked against the room, and the check runs before any session is
    // opened; fire-key images skip it.
    if (kind == ImageKind::Macros &&
        static_cast<std::size_t>(image.size()) > (*info)[kInfoMacroUnits] * kMacroCapacityUnit)
        return false;
    if (!Gate(channel))
        return false;
    channel.ConfigBegin();
    if (!Gate(channel))
        return false;
    bool written = (kind == ImageKind::Macros ? channel.WriteMacros(BytesOf(image))
                                              : channel.WriteFireKeys(BytesOf(image))) == CH_OK;
    if (!Gate(channel))
        return false;
    // A refusal at ConfigEnd marks the image as not written, even when WriteMacros or
    // WriteFireKeys was taken.
    written = channel.ConfigEnd() == CH_OK && written;
    return written;
}

std::optional<std::array<BYTE, MouseProtocol::kStatusSize>>
ExchangeReadStatus(CommandChannel& channel) {
    if (!Gate(channel))
        return std::nullopt;
    std::array<BYTE, MouseProtocol::kStatusSize> bytes{};
    if (channel.ReadStatus(bytes, 0) != CH_OK)
        return std::nullopt;
    // Byte 3 of the answer is replaced by the channel's own receiver-path flag, 1 or 0.
    bytes[3] = channel.IsReceiverPath() ? 1 : 0;
    return bytes;
}

// Only the LightSetting part of base is overwritten with info; the fields that LightParams adds
// keep base's values.
LightParams ParamsOf(const LightInfo& info, const LightParams& base) {
    LightParams p = base;
    static_cast<LightSetting&>(p) = info;
    return p;
}

} // namespace

MouseProtocol::MouseProtocol(CommandChannel& channel, CMouseProfiledata& profile,
                             LightEffectEngine& engine, IMousePageView& view)
    : m_channel(channel), m_profile(profile), m_engine(engine), m_view(view) {}

// Run at once, apply's answer is returned. Deferred, apply's answer is dropped, and the return
// only says whether the channel was open when the job was handed over; key and settleMs go to the
// exchanger with the job.
template <typename R>
int MouseProtocol::Exchange(std::string key, std::function<R()> io,
                            std::function<int(const R&)> apply, int settleMs) {
    if (!m_exchanger.Deferred())
        return apply(io());
    m_exchanger.Run<R>(
        std::move(key), std::move(io), [apply](R result) { apply(result); }, settleMs);
    return m_channel.IsOpen() ? 1 : 0;
}

int MouseProtocol::MacroCount() const {
    // A MacroStore is built from m_folder on each call, so the count reflects the folder as it is
    // now.
    return MacroStore(m_folder).Count();
}

void MouseProtocol::TakeProfileRecords() {
    m_keyList = m_profile.GetKeyList();
    const LightInfo light = m_profile.GetLightInfo();
    // ParamsOf merges the profile's light info into the engine's current params, so fields the
    // profile lacks keep the engine's values.
    m_engine.SetLightParams(ParamsOf(light, m_engine.GetLightParams()));
    m_profile.GetLightList();
    m_profile.GetDpiStages();
    m_profile.GetSystemStages();
}

int MouseProtocol::ReadKeyTable() {
    // The io lambda captures only the channel pointer, so it uses no member state wherever the
    // exchanger runs it.
    CommandChannel* channel = &m_channel;
    return Exchange<std::optional<KeyTableRead>>(
        "read-keys", [channel] { return ExchangeReadKeyTable(*channel); },
        [this](const std::optional<KeyTableRead>& read) {
            if (!read)
                return 0;
            ApplyKeyTable(*read);
            return 1;
        });
}

void MouseProtocol::ApplyKeyTable(const KeyTableRead& read) {
    // m_info is replaced as well, so PrepareMacroImage checks against the room stated at the last
    // key-table read.
    m_info = read.info;
    m_keyTable = read.table;
    m_keyTableLength = read.length;
    m_keyTableRead = true;
    // The key map is rebuilt from the new table and the stated key count before the view
    // recomputes its DPI ranges.
    m_keyMap.Build(m_keyTable, m_info[kInfoKeyCount]);
    m_view.SetDpiRanges();
}

int MouseProtocol::ReadPerformanceBlock(int* profileIndex, std::function<void(bool)> then) {
    m_channel.SetPreviewPaused(false);
    // A read that reaches no mouse changes nothing: a block of zeros would be saved.
    if (!m_channel.IsOpen())
        return 0;
    CommandChannel* channel = &m_channel;
    // The cached index only seeds the read; ApplyBlock stores the index the mouse answers with.
    const auto index = static_cast<BYTE>(m_profileIndex);
    // Only a caller that waits for the answer can be given the index.
    int* indexOut = m_exchanger.Deferred() ? nullptr : profileIndex;
    return Exchange<std::optional<BlockRead>>(
        "read-block", [channel, index] { return ExchangeReadBlock(*channel, index); },
        [this, indexOut, then](const std::optional<BlockRead>& read) {
            // applied is false when the exchange failed or when ApplyBlock found the channel
            // closed; then hears the outcome either way.
            const bool applied = read && ApplyBlock(*read, indexOut) == 1;
            if (then)
                then(applied);
            return applied ? 1 : 0;
        });
}

void MouseProtocol::ReadDeviceState(std::function<void(bool blockRead)> then) {
    m_channel.SetPreviewPaused(false);
    CommandChannel* channel = &m_channel;
    const auto index = static_cast<BYTE>(m_profileIndex);
    struct Reads {
        std::optional<KeyTableRead> keys;
        std::optional<BlockRead> block;
    };
    Exchange<Reads>(
        "read-state",
        [channel, index] {
            Reads reads;
            reads.keys = ExchangeReadKeyTable(*channel);
            // The block is read only if the channel is still open after the key-table read; a key
            // table that was read is applied even without a block.
            if (channel->IsOpen())
                reads.block = ExchangeReadBlock(*channel, index);
            return reads;
        },
        [this, then](const Reads& reads) {
            if (reads.keys)
                ApplyKeyTable(*reads.keys);
            const bool blockRead = reads.block && ApplyBlock(*reads.block, nullptr) == 1;
            if (then)
                then(blockRead);
            return blockRead ? 1 : 0;
        });
}

int MouseProtocol::ApplyBlock(const BlockRead& read, int* profileIndex) {
    // The channel closed while the answer was on its way (an unplug): keep the profile.
    if (!m_channel.IsOpen())
        return 0;
    PerformanceBlock block;
    // The raw bytes are copied over the struct, then the index from the first read replaces the
    // block's own profileIndex field.
    std::memcpy(static_cast<void*>(&block), read.raw.data(), sizeof(block));
    block.profileIndex = read.index;
    m_profileIndex = read.index;
    if (profileIndex)
        *profileIndex = read.index;
    // The mouse's mode code becomes its position in m_modeCodes, which is the form the engine and
    // profile take.
    block.modeCode = ModeIndexOfCode(m_modeCodes, block.modeCode);
    block.reserved9 = 0;
    // The range checks run before m_block is replaced, because the lighting flag falls back to the
    // previous block's value.
    KeepFieldsInRange(block);
    m_block = block;
    m_blockRead = true;

    LightParams params = m_engine.GetLightParams(); // the direction stays the profile's
    params.mode = block.modeCode;
    params.brightness = block.brightness;
    // The block stores speed inverted: a stored value v gives kMaxLightSpeed - v, so v = 0 gives
    // the highest speed.
    params.speed =
        static_cast<BYTE>(kMaxLightSpeed - std::min(block.invertedSpeed, kMaxLightSpeed));
    params.colourful = block.multiColor;
    params.red = block.red;
    params.green = block.green;
    params.blue = block.blue;
    m_engine.SetLightParams(params);

    // The profile takes the active stage and the block's lighting fields, and is saved only once
    // its section is loaded.
    m_profile.SetActiveStage(block.activeStage);
    LightInfo light = m_profile.GetLightInfo();
    // The direction stays the profile's.
    const BYTE direction = light.direction;
    static_cast<LightSetting&>(light) = params;
    light.direction = direction;
    m_profile.SetLightInfo(light);
    if (m_profileLoaded)
        m_profile.Save();
    m_view.SetLightingAvailable(block.lightingAvailable != 0);
    return 1;
}

// A value the mouse reports outside its field's range is the mouse's fault; the
// profile's value stands instead, so it is never saved nor written back.
void MouseProtocol::KeepFieldsInRange(PerformanceBlock& block) {
    const LightInfo light = m_profile.GetLightInfo();
    // keep replaces a field above max with the fallback and logs it; the fields are unsigned
    // bytes, so only the upper bound is checked.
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
    // The profile's speed is inverted the same way ApplyBlock inverts the block's, so the fallback
    // is in the block's form.
    keep(block.invertedSpeed, kMaxLightSpeed,
         static_cast<BYTE>(kMaxLightSpeed - std::min(light.speed, kMaxLightSpeed)), "speed");
    keep(block.multiColor, 1, light.colourful, "colour cycling");
    keep(block.activeStage, PerformanceBlock::kStageCount - 1,
         static_cast<BYTE>(m_profile.GetActiveStage()), "active stage");
    // The profile has no lighting flag, so the previous block's flag stands in.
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
    // The lighting flag comes from the last block read, so a write sends back what the mouse
    // reported.
    source.lightingAvailable = m_block.lightingAvailable;
    return source;
}

int MouseProtocol::WritePerformanceBlock(int slot) {
    const PerformanceBlock block = BuildPerformanceBlock(ProfileSource(), m_modeCodes);
    // A negative slot writes at address 0; slot 2 writes at 2 * kPerformanceBlockStride.
    const auto address = static_cast<WORD>(std::max(slot, 0) * kPerformanceBlockStride);
    CommandChannel* channel = &m_channel;
    // No key: a caller that writes twice gets two writes.
    return Exchange<bool>(
        {}, [channel, block, address] { return ExchangeWriteBlock(*channel, block, address); },
        [this, slot](const bool& written) {
            // Only a write to slot 0 updates the marks, and passing !m_keysOutOfStep leaves the
            // key mark as it was.
            if (slot == 0)
                NoteWrite(written, !m_keysOutOfStep);
            if (!written && m_channel.IsOpen())
                m_view.ShowStatus("status_mouse_write_failed");
            return written ? 1 : 0;
        });
}

QList<int> MouseProtocol::ListUsedMacros() const {
    const int macroCount = MacroCount();
    QList<int> macroSlots;
    // Buttons past kMouseButtonCount are ignored. Duplicates keep their first position, so buttons
    // using slots 3, 1, 3 give [3, 1].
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

int MouseProtocol::PrepareMacroImage(const QList<int>& macroSlots, QByteArray* image) const {
    image->clear();
    if (macroSlots.isEmpty())
        return 0;
    const MacroStore store(m_folder);
    // The room the mouse stated when it was read; the exchange checks it again.
    const bool roomKnown = m_info[kInfoMacroUnits] != 0;
    const int capacity =
        roomKnown ? static_cast<int>(m_info[kInfoMacroUnits] * kMacroCapacityUnit) : 0xFFFF;
    const int needed = MacroImageSize(store, macroSlots);
    // Too large: the number of events to remove, so one event over reports 1.
    if (needed > capacity)
        return (needed - capacity + kEventSize - 1) / kEventSize;
    // BuildImage may still report an overflow of its own, which is returned the same way.
    const DeviceMemoryImage::Result built = store.BuildImage(macroSlots, capacity);
    if (built.overflow > 0)
        return built.overflow;
    *image = built.bytes;
    return 0;
}

std::optional<std::array<BYTE, MouseProtocol::kKeyTableSize>>
MouseProtocol::PrepareKeyTable(const std::vector<KeyListEntry>& keyList) const {
    if (!m_keyTableRead) {
        // Without the mouse's own table every unmapped key would be overwritten.
        TIVREL_DEBUG(QStringLiteral("key table not read from the mouse yet; not written"));
        return std::nullopt;
    }
    std::array<BYTE, kKeyTableSize> table{};
    // Starting from the mouse's table keeps every key the list does not reach as the mouse had it;
    // bytes past the read length stay zero.
    std::copy_n(m_keyTable.begin(), m_keyTableLength, table.begin());

    const int macroCount = MacroCount();
    QList<int> macroSlots;
    const std::size_t buttons = std::min<std::size_t>(keyList.size(), kMouseButtonCount);
    for (std::size_t b = 0; b < buttons; ++b) {
        const BYTE key = m_keyMap.DeviceKey(static_cast<int>(b));
        if (key == UiKeyMap::kNoKey)
            continue;
        KeyAssignment a = keyList[b].current;
        // A macro's p1 becomes its position in this table's own macro order, so slots 3, 1, 3 are
        // written as 0, 1, 0; a slot the store no longer has sends the factory assignment.
        if (IsMacroType(a.type)) {
            if (a.p1 < macroCount) {
                if (!macroSlots.contains(a.p1))
                    macroSlots.append(a.p1);
                a.p1 = static_cast<BYTE>(macroSlots.indexOf(a.p1));
            } else {
                a = keyList[b].factory;
            }
        }
        // Each device key owns three bytes starting at 3 * key: type, p1, p2.
        table[3u * key] = a.type;
        table[3u * key + 1] = a.p1;
        table[3u * key + 2] = a.p2;
    }
    return table;
}

MouseProtocol::ProfileWriteResult
MouseProtocol::WriteToDevice(bool performance, const QList<int>& macroSlots,
                             const std::vector<KeyListEntry>* keyList) {
    ProfileWriteResult r;
    std::optional<PerformanceBlock> block;
    // Every part is prepared on the caller's thread; the io lambda only sends the captured copies.
    if (performance)
        block = BuildPerformanceBlock(ProfileSource(), m_modeCodes);
    QByteArray image;
    r.macros = PrepareMacroImage(macroSlots, &image);
    // Macros that do not fit leave the key table alone: it would point at them.
    std::optional<std::array<BYTE, kKeyTableSize>> table;
    // keysAttempted records that a key table was asked for even when none could be prepared, as
    // with a closed channel or no table read yet.
    if (keyList && r.macros <= 0) {
        r.keysAttempted = true;
        if (m_channel.IsOpen())
            table = PrepareKeyTable(*keyList);
    }
    if (!block && image.isEmpty() && !table)
        return r;

    struct Outcome {
        bool performance = true;
        bool macros = true;
        bool keys = true;
    };
    CommandChannel* channel = &m_channel;
    // One exchange, so that nothing comes between the macros and the keys that use them.
    const std::string key = block ? "profile" : (table ? "keys" : "macros");
    // The outcome is shared so the code below can read it when the exchange ran at once.
    const auto done = std::make_shared<Outcome>();
    const bool hasImage = !image.isEmpty();
    const bool hasTable = table.has_value();
    const bool wantsTable = r.keysAttempted;
    const int queued = Exchange<Outcome>(
        key,
        [channel, block, image, table] {
            Outcome o;
            if (block)
                o.performance = ExchangeWriteBlock(*channel, *block, 0);
            if (!image.isEmpty())
                o.macros = ExchangeWriteImage(*channel, ImageKind::Macros, image);
            // Keys follow only a macro image that was taken; with no image, o.macros keeps its
            // default of true.
            if (table)
                o.keys = o.macros && ExchangeWriteKeys(*channel, *table);
            return o;
        },
        [this, done, hasImage, hasTable, wantsTable, performance](const Outcome& o) {
            *done = o;
            // Keys that were asked for but never prepared count as failed, so the key mark stays
            // set.
            done->keys = o.keys && (hasTable || !wantsTable);
            // Without a block write, the block part of the mark is kept: it counts as failed only
            // when m_outOfStep was set while the key mark was clear.
            NoteWrite(performance ? o.performance : !m_outOfStep || m_keysOutOfStep,
                      o.macros && done->keys);
            if ((!o.performance || !o.macros || !done->keys) && m_channel.IsOpen())
                m_view.ShowStatus("status_mouse_write_failed");
            if (hasImage && !o.macros)
                m_view.MacroWriteFailed();
            return 1;
        });
    // Deferred, the results only say what was queued while the channel was open; a macro image
    // that could not be queued reports kMacroWriteFailed.
    if (m_exchanger.Deferred()) {
        // Queued: the outcome shows in the status line and the out-of-step mark.
        const bool open = queued == 1;
        r.performance = performance && open ? 1 : 0;
        if (hasImage && !open)
            r.macros = kMacroWriteFailed;
        r.keys = hasTable && open ? 1 : 0;
        return r;
    }
    r.performance = performance && done->performance ? 1 : 0;
    if (hasImage && !done->macros)
        r.macros = kMacroWriteFailed;
    r.keys = hasTable && done->keys ? 1 : 0;
    return r;
}

int MouseProtocol::WriteMacroImage(const QList<int>& macroSlots) {
    // The macro field is 0, n events too many, or kMacroWriteFailed.
    return WriteToDevice(false, macroSlots, nullptr).macros;
}

int MouseProtocol::WriteKeyTable(const std::vector<KeyListEntry>& keyList) {
    // With the channel closed, 0 is returned before any table is prepared, so the marks stay
    // untouched.
    if (!m_channel.IsOpen())
        return 0;
    return WriteToDevice(false, {}, &keyList).keys;
}

int MouseProtocol::WriteMacrosAndKeys() {
    return WriteToDevice(false, ListUsedMacros(), &m_keyList).macros;
}

int MouseProtocol::WriteFireKeyImage(std::function<void(bool written)> done) {
    const DeviceMemoryImage::Result image = BuildFireKeyImage(m_folder);
    // An image that overflows, is empty or cannot be sent is reported to done as not written, with
    // no exchange.
    if (image.overflow > 0 || image.bytes.isEmpty() || !m_channel.IsOpen()) {
        if (done)
            done(false);
        return 0;
    }
    CommandChannel* channel = &m_channel;
    const QByteArray bytes = image.bytes;
    return Exchange<bool>(
        "fire-keys",
        [channel, bytes] { return ExchangeWriteImage(*channel, ImageKind::FireKeys, bytes); },
        [this, done](const bool& written) {
            if (!written && m_channel.IsOpen())
                m_view.ShowStatus("status_mouse_write_failed");
            if (done)
                done(written);
            return written ? 1 : 0;
        });
}

bool MouseProtocol::DropStaleMacroAssignments() {
    const int macroCount = MacroCount();
    bool changed = false;
    for (KeyListEntry& e : m_keyList) {
        if (IsMacroType(e.current.type) && e.current.p1 >= macroCount) {
            // The entry keeps its own button number; the rest of the assignment comes from the
            // factory entry.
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
    return WriteToDevice(true, ListUsedMacros(), &m_keyList);
}

int MouseProtocol::SaveAndSendPerformance() {
    // Saving waits for a loaded section; the block is sent either way.
    if (m_profileLoaded)
        m_profile.Save();
    return SendPerformance("status_ready");
}

int MouseProtocol::SendPerformance(const char* okStatus) {
    const PerformanceBlock block = BuildPerformanceBlock(ProfileSource(), m_modeCodes);
    CommandChannel* channel = &m_channel;
    // A newer block replaces one still waiting: a slider drag sends its last value.
    return Exchange<bool>(
        "performance",
        [channel, block] {
            // Both writes go to slot 0, and both must be taken for the send to count.
            const bool first = ExchangeWriteBlock(*channel, block, 0);
            const bool second = ExchangeWriteBlock(*channel, block, 0);
            return first && second;
        },
        [this, okStatus, block](const bool& written) {
            if (!written && m_channel.IsOpen())
                TIVREL_DEBUG(
                    QStringLiteral("mouse did not take the performance block; sent again later"));
            NoteWrite(written, !m_keysOutOfStep);
            // m_block follows only a taken write, so BlockDiffersFromProfile compares against what
            // the mouse is known to hold.
            if (written)
                m_block = block;
            m_view.ShowStatus(written ? okStatus : "status_mouse_write_failed");
            return written ? 1 : 0;
        },
        kSettleMs);
}

void MouseProtocol::NoteWrite(bool performanceOk, bool keysOk) {
    // Any key failure also sets the general mark, so m_outOfStep set with m_keysOutOfStep clear
    // means only the block failed.
    m_keysOutOfStep = !keysOk;
    m_outOfStep = !performanceOk || m_keysOutOfStep;
}

bool MouseProtocol::BlockDiffersFromProfile() {
    const PerformanceBlock wanted = BuildPerformanceBlock(ProfileSource(), m_modeCodes);
    // Only the stages and both report-rate indices are compared; lighting and the active stage are
    // not.
    return std::memcmp(wanted.stages, m_block.stages, sizeof(wanted.stages)) != 0 ||
           wanted.cableRateIndex != m_block.cableRateIndex ||
           wanted.receiverRateIndex != m_block.receiverRateIndex;
}

bool MouseProtocol::BringMouseInLine() {
    if (!m_profileLoaded || (!m_outOfStep && !BlockDiffersFromProfile()))
        return false;
    TIVREL_DEBUG(QStringLiteral("the mouse holds other settings than its profile: profile sent"));
    // When the keys fell behind, the whole profile goes first; the block then goes again through
    // SendPerformance, whose 1 means taken, or queued when deferred.
    if (m_keysOutOfStep) {
        const ProfileWriteResult r = WriteProfileToDevice();
        (void)r; // the writes report their own outcome
    }
    return SendPerformance("status_mouse_brought_in_line") == 1;
}

void MouseProtocol::ResendIfOutOfStep() {
    if (m_outOfStep && m_profileLoaded && m_channel.IsOpen())
        BringMouseInLine();
}

int MouseProtocol::PollStatus(bool pollPaused) {
    if (!m_channel.IsOpen() || pollPaused)
        return 0;
    CommandChannel* channel = &m_channel;
    using Status = std::optional<std::array<BYTE, kStatusSize>>;
    return Exchange<Status>(
        "status", [channel] { return ExchangeReadStatus(*channel); },
        [this](const Status& status) {
            if (!status)
                return 0;
            m_view.ShowPowerStatus(*status);
            // A status that came back shows the mouse answers, so a page out of step tries its
            // writes again.
            ResendIfOutOfStep();
            return 1;
        });
}

bool MouseProtocol::IsLinkUp() {
    CommandChannel* channel = &m_channel;
    Exchange<bool>(
        "link",
        [channel] {
            // Off the receiver path the link counts as down.
            return channel->IsOpen() && channel->IsReceiverPath() && channel->LinkQuery();
        },
        [this](const bool& up) {
            if (up != m_linkUp) {
                m_linkUp = up;
                m_view.LinkStateChanged(up);
            }
            return up ? 1 : 0;
        });
    // Deferred, this is the value from before the query; the view hears of any change when the
    // answer is applied.
    return m_linkUp;
}
