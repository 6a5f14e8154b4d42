// What the device pages take from the devices, decoded as the pages decode it: the
// command channel's reply packet, the mouse's information block with its key table,
// its performance block and its event reports, the keyboard's key tables and
// settings block, the mouse pad's light record, and the device memory image built
// from macro events.
// Input: one selector byte (its value modulo 8 picks the block), then the block.

#include "FuzzSupport.h"
#include "device/HidDevice.h"

#include "device/CommandChannelPacket.h"
#include "device/ReportDescriptorParser.h"
#include "keyboard/KeyboardExchanges.h"
#include "keyboard/KeyboardLayout.h"
#include "keyboard/KeyboardSettings.h"
#include "macro/DeviceMemoryImage.h"
#include "mouse/MouseEventCodes.h"
#include "mouse/PerformanceBlock.h"
#include "mouse/UiKeyMap.h"
#include "mousepad/PadLightBlock.h"
#include "sim/ReportDescriptors.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

using Input = std::span<const std::uint8_t>;

// The "value" columns of the factory lighting lists (default_light.json).
const QList<int> kMouseCodes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11};
const QList<int> kPadCodes = {1, 2, 3, 4, 5, 6, 7, 8, 0};
const QList<int> kKeyboardCodes = [] {
    QList<int> codes;
    for (int i = 0; i <= 30; ++i)
        codes.append(i);
    return codes;
}();

// n bytes from the input, zero-filled past its end (the exchange's reply buffers
// are zeroed before a read).
std::vector<BYTE> Take(Input& in, std::size_t n) {
    std::vector<BYTE> bytes(n, 0);
    const std::size_t m = std::min(n, in.size());
    std::copy_n(in.begin(), m, bytes.begin());
    in = in.subspan(m);
    return bytes;
}

void ReplyPacket(Input in) {
    const tivrel::CommandPacket packet = tivrel::CommandPacket::FromBytes(in);
    const auto bytes = packet.Bytes();
    tivrel::PacketChecksum(bytes);
    packet.Checksum();
    tivrel::PacketTraceLine(bytes.first<tivrel::protocol::kPacketSize / 2>());
    tivrel::PacketTraceLine(bytes.last<tivrel::protocol::kPacketSize / 2>());
}

// MouseProtocol: the key table is read with the length the information block states.
void MouseKeyTable(Input in) {
    const std::vector<BYTE> info = Take(in, tivrel::protocol::kInfoBlockSize);
    const std::size_t length = 3 * static_cast<std::size_t>(info[5]);
    if (length > tivrel::protocol::kMaxBlockLength)
        return; // the channel refuses the block length
    std::array<BYTE, tivrel::protocol::kMaxBlockLength> table{};
    const std::vector<BYTE> read = Take(in, length);
    std::copy(read.begin(), read.end(), table.begin());
    UiKeyMap map;
    map.Build(table, info[5]);
    for (int button = 0; button < kMouseButtonCount; ++button) {
        const BYTE key = map.DeviceKey(button);
        if (key != UiKeyMap::kNoKey && key >= info[5])
            std::abort();
    }
}

// MouseProtocol: the block read back, its mode code turned into the list's index,
// and the block the program then writes from it.
void MousePerformance(Input in) {
    const BYTE index = Take(in, 1)[0];
    const std::vector<BYTE> raw = Take(in, sizeof(PerformanceBlock));
    PerformanceBlock block;
    std::memcpy(static_cast<void*>(&block), raw.data(), sizeof(block));
    block.profileIndex = index;
    block.modeCode = ModeIndexOfCode(kMouseCodes, block.modeCode);

    PerformanceSource source;
    source.light.mode = block.modeCode;
    source.light.brightness = block.brightness;
    source.light.speed =
        static_cast<BYTE>(kMaxLightSpeed - std::min<BYTE>(block.invertedSpeed, kMaxLightSpeed));
    source.light.colourful = block.multiColor;
    source.activeStage = block.activeStage;
    source.cableRateIndex = block.cableRateIndex;
    source.receiverRateIndex = block.receiverRateIndex;
    source.lightingAvailable = block.lightingAvailable;
    for (const PerformanceDpiStage& s : block.stages) {
        DpiStage stage;
        stage.active = s.enable;
        stage.xy = s.xy;
        stage.dpiX = static_cast<WORD>(s.dpiXLow | (s.dpiXHigh << 8));
        stage.red = s.red;
        source.stages.push_back(stage);
    }
    const PerformanceBlock written = BuildPerformanceBlock(source, kMouseCodes);
    if (written.tail != PerformanceBlock::kTailMark || written.invertedSpeed > kMaxLightSpeed ||
        written.profileIndex != 0)
        std::abort();
}

// EventReaderThread: the code of an input report of the event collection (the third
// of the configuration interface), and what the mouse page makes of it.
void MouseEvent(Input in) {
    static const std::vector<HidPreparsedData> collections = [] {
        ReportDescriptorParser parser;
        if (!parser.parse(tivrel::sim::configInterfaceDescriptor()))
            std::abort();
        return parser.collections();
    }();
    const HidPreparsedData& pd = collections.at(2);
    std::vector<BYTE> report = Take(in, std::max<std::size_t>(pd.caps.InputReportByteLength, 1));
    auto items = HidDevice::BuildItemTables(pd)[HidP_Input];
    WORD code = 0;
    if (HidDevice::UnpackReport(report.data(), static_cast<DWORD>(report.size()), HidP_Input,
                                items.data(), static_cast<DWORD>(items.size()), &pd)) {
        for (const HidDataItem& item : items) {
            if (item.reportId != report[0])
                continue;
            code = item.isButton ? (item.usages.empty() ? 0 : item.usages.front())
                                 : static_cast<WORD>(item.value);
            break;
        }
    }
    for (const DeviceKind kind : {DEVICE_KIND_MOUSE, DEVICE_KIND_MOUSE_RECEIVER}) {
        const MouseEventRule* rule = FindMouseEventRule(kind, code);
        if (rule && (code < rule->first || code > rule->last))
            std::abort();
    }
    const int profile = ProfileIndexOfEvent(code);
    if (profile < -1 || profile > 15)
        std::abort();
}

// keyboard::ReadKeyTables and KeyboardPage: the tables as long as the information
// block says, then the maps and the table the page writes back.
void KeyboardTables(Input in) {
    const std::vector<BYTE> info = Take(in, keyboard::kInfoSize);
    const int keys = info[keyboard::kInfoKeyCount];
    if (keys > keyboard::kMaxDeviceKeys)
        return; // not supported: the page keeps no tables
    const std::vector<BYTE> table = Take(in, static_cast<std::size_t>(keys) * 3);
    const std::vector<BYTE> lights = Take(in, static_cast<std::size_t>(keys));
    const keyboard::KeyMaps maps = keyboard::BuildKeyMaps(table, lights, keys);
    for (const BYTE k : maps.keys)
        if (k != keyboard::kNoDeviceKey && k >= keys)
            std::abort();
    keyboard::BuildKeyTable(table, {}, maps.keys, 0, keys);
}

// KeyboardPage: the settings block read, decoded over the profile, and encoded again.
void KeyboardSettingsBlock(Input in) {
    keyboard::SettingsBlock block{};
    const std::vector<BYTE> raw = Take(in, block.size());
    std::copy(raw.begin(), raw.end(), block.begin());
    const keyboard::DecodedSettings d =
        keyboard::DecodeSettings(block, LightInfo{}, KeyboardSystemRecord{}, kKeyboardCodes);
    keyboard::SettingsSource source;
    source.light = d.light;
    source.system = d.system;
    source.frameInterval = d.frameInterval;
    source.effectCodes = kKeyboardCodes;
    keyboard::EncodeSettings(block, source);
}

// MousePadPage: a profile record read and sent back unchanged.
void PadRecord(Input in) {
    const BYTE profile = Take(in, 1)[0];
    const std::vector<BYTE> record = Take(in, PadLightBlock::kReadSize);
    const PadLightBlock block = PadLightBlock::FromWire(record, profile, kPadCodes);
    const auto wire = block.ToWire(block.bytes[PadLightBlock::kEffect], kPadCodes);
    // A known effect code and everything but the profile byte go back as they came.
    if (kPadCodes.contains(record[PadLightBlock::kEffect]) &&
        !std::equal(wire.begin() + 1, wire.end(), record.begin() + 1))
        std::abort();
}

// MacroStore / FireKeySets: events of up to eight lists (7 bytes an event: action,
// button, type, delay) laid into the device image.
void MemoryImage(Input in) {
    const int listCount = Take(in, 1)[0] % 8 + 1;
    const std::vector<BYTE> capacityBytes = Take(in, 2);
    const int capacity = capacityBytes[0] | (capacityBytes[1] << 8);
    std::vector<DeviceMemoryImage::EventList> lists(static_cast<std::size_t>(listCount));
    for (std::size_t i = 0; !in.empty(); ++i) {
        const std::vector<BYTE> e = Take(in, 7);
        MacroEvent event;
        event.down = e[0] & 1;
        event.button = static_cast<std::int8_t>(e[1]);
        event.type = e[2];
        event.delay = e[3] | (e[4] << 8) | (e[5] << 16) | (std::int64_t{e[6]} << 24);
        lists[i % lists.size()].push_back(BuildDeviceEvent(event));
    }
    const DeviceMemoryImage::Result result = DeviceMemoryImage::Build(lists, capacity);
    if (result.overflow != 0 || result.bytes.isEmpty())
        return;
    const auto* bytes = reinterpret_cast<const BYTE*>(result.bytes.constData());
    const auto word = [bytes](int at) { return bytes[at] | (bytes[at + 1] << 8); };
    if (word(0) != DeviceMemoryImage::kMagic || word(2) != result.bytes.size() ||
        word(4) != listCount || result.bytes.size() > capacity)
        std::abort();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const int offset = word(static_cast<int>(sizeof(DeviceMemoryImageHeader) + 2 * i));
        if (word(offset) != static_cast<int>(lists[i].size()) ||
            (!lists[i].empty() &&
             std::memcmp(bytes + offset + sizeof(DeviceMemoryBlockHeader), lists[i].data(),
                         lists[i].size() * sizeof(DeviceEvent)) != 0))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t selector = fuzz::TakeSelector(data, size);
    const Input in(data, size);
    switch (selector % 8) {
    case 0:
        ReplyPacket(in);
        break;
    case 1:
        MouseKeyTable(in);
        break;
    case 2:
        MousePerformance(in);
        break;
    case 3:
        MouseEvent(in);
        break;
    case 4:
        KeyboardTables(in);
        break;
    case 5:
        KeyboardSettingsBlock(in);
        break;
    case 6:
        PadRecord(in);
        break;
    default:
        MemoryImage(in);
        break;
    }
    return 0;
}
