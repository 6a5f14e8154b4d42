/*
 * Drives the headset's audio library from the page's device worker. Arrive starts the library,
 * builds its device list and picks a playback device by type preference and the first microphone.
 * It then parses each device's feature list and runs InitialisationPass and ReadState. Properties
 * are addressed by name, some with an optional second argument that Second derives from each row.
 * Number, Flag and Percent turn the library's text answers into values, so a failed or non-numeric
 * answer becomes an empty optional. Both later steps return at once when AudioDevices::chosen is
 * false.
 */
#include "headset/HeadsetAudio.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace headsetaudio {

namespace {

// Sentinel for rows with no second argument; it differs from both real seconds, -1 and 0, so
// Second can tell it apart.
constexpr int kNoSecond = 0x7FFFFFFF;
constexpr int kMicSecond = -1;
constexpr int kMonitorSecond = 0;

enum class Target { Playback, Recording };

// target picks which of the two chosen devices the row is read and written on.
struct InitRow {
    const char* name;
    Target target;
    int second; // kNoSecond: none
};

// The initialisation pass in its order; the surround row's second is a record.
constexpr std::array<InitRow, 24> kInitPass = {{
    {"VirtualSurroundEffectControl", Target::Playback, kNoSecond},
    {"Enable_ENC_LFX", Target::Recording, kNoSecond},
    {"VolumeControl", Target::Recording, kMicSecond},
    {"Enable_EQ_GFX", Target::Playback, kNoSecond},
    {"EQ_Slider1", Target::Playback, kNoSecond},
    {"EQ_Slider2", Target::Playback, kNoSecond},
    {"EQ_Slider3", Target::Playback, kNoSecond},
    {"EQ_Slider4", Target::Playback, kNoSecond},
    {"EQ_Slider5", Target::Playback, kNoSecond},
    {"EQ_Slider6", Target::Playback, kNoSecond},
    {"EQ_Slider7", Target::Playback, kNoSecond},
    {"EQ_Slider8", Target::Playback, kNoSecond},
    {"EQ_Slider9", Target::Playback, kNoSecond},
    {"EQ_Slider10", Target::Playback, kNoSecond},
    {"Enable_RFX_GFX", Target::Playback, kNoSecond},
    {"RFX_ENVIRONMENT", Target::Playback, kNoSecond},
    {"RFX_ROOMSIZE", Target::Playback, kNoSecond},
    {"MuteControl", Target::Recording, kNoSecond},
    {"VolumeScalarControl", Target::Recording, kMicSecond},
    {"AAVolumeControl", Target::Recording, kMonitorSecond},
    {"AAMuteControl", Target::Recording, kNoSecond},
    {"AAVolumeScalarControl", Target::Recording, kMonitorSecond},
    {"Enable_MAGICVOICE", Target::Recording, kNoSecond},
    {"MagicVoice_Selection", Target::Recording, kNoSecond},
}};
// Handed whole to WriteWithRecord for the surround row; nothing here reads its values.
constexpr std::array<int, 3> kSurroundRecord = {4, -1, 0};

std::optional<int> Second(int second) {
    return second == kNoSecond ? std::nullopt : std::optional<int>(second);
}

// strtod stops at the first character it cannot use, so "12abc" gives 12 and only text with no
// leading number fails; empty text, infinities and NaN are refused as well.
std::optional<double> Number(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Any nonzero number is true, so "2" and "0.5" both read as on; a failed read or a non-number
// gives nullopt rather than false.
std::optional<bool> Flag(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    const auto value = Number(*text);
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

} // namespace

// strtol with base 0 takes decimal, 0x hex and leading-0 octal, and an unparsable field still
// counts and reads 0. Example: "131072,0,0,0,5" gives 5 fields, feature0 131072, feature4 5 and
// feature6 0; empty text gives 0 fields.
AudioDeviceRecord ParseFeatures(const std::string& text, int* fields) {
    AudioDeviceRecord record;
    std::vector<int> values;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, ','))
        values.push_back(static_cast<int>(std::strtol(field.c_str(), nullptr, 0)));
    if (fields)
        *fields = static_cast<int>(values.size());
    const auto at = [&values](std::size_t i) { return i < values.size() ? values[i] : 0; };
    record.feature0 = at(0);
    record.feature4 = at(4);
    record.feature6 = at(6);
    return record;
}

// The type loop is outer, so list order is the preference: with {1, 12, 7, 4} a present type-1
// device at index 3 beats a present type-12 device at index 0. Indexes the library cannot describe
// are skipped.
std::optional<OsConfDevice> ChooseDevice(AudioLibrary& library, int flow,
                                         const std::vector<int>& types) {
    const int count = library.DeviceCount(flow);
    std::vector<OsConfDevice> devices;
    for (int i = 0; i < count; ++i) {
        if (const auto device = library.Device(flow, i))
            devices.push_back(*device);
    }
    for (const int type : types) {
        for (const OsConfDevice& device : devices) {
            if (device.type == type && device.state == OSCONF_STATE_PRESENT)
                return device;
        }
    }
    return std::nullopt;
}

AudioArrival Arrive(AudioLibrary& library) {
    AudioArrival arrival;
    // A failed start is told, and the library is used all the same.
    library.EnsureStarted(&arrival.initFailed);
    library.CreateDeviceList();
    // Without any playback device nothing is chosen, so the returned arrival has devices.chosen
    // false and no state.
    if (library.DeviceCount(OSCONF_FLOW_PLAYBACK) < 1)
        return arrival;
    const auto playback = ChooseDevice(library, OSCONF_FLOW_PLAYBACK, {1, 12, 7, 4});
    if (!playback)
        return arrival;
    AudioDevices& devices = arrival.devices;
    devices.chosen = true;
    devices.playback.device = *playback;
    // Any state will do for the microphone, as long as its type is 2.
    const int recordingCount = library.DeviceCount(OSCONF_FLOW_RECORDING);
    // If no microphone is listed, recording keeps its value-initialised OsConfDevice.
    for (int i = 0; i < recordingCount; ++i) {
        const auto device = library.Device(OSCONF_FLOW_RECORDING, i);
        if (device && device->type == OSCONF_TYPE_MICROPHONE) {
            devices.recording.device = *device;
            break;
        }
    }
    // Recording is read before playback. A failed read or fewer than kFeatureFields fields sets
    // featuresShort, but the parsed fields, zeros included, are still stored.
    for (AudioDeviceRecord* record : {&devices.recording, &devices.playback}) {
        const auto text = library.Read(record->device, "GetSupportFeature");
        int fields = 0;
        const AudioDeviceRecord parsed = ParseFeatures(text.value_or(std::string()), &fields);
        if (!text || fields < kFeatureFields)
            arrival.featuresShort = true;
        record->feature0 = parsed.feature0;
        record->feature4 = parsed.feature4;
        record->feature6 = parsed.feature6;
    }
    InitialisationPass(library, devices);
    arrival.state = ReadState(library, devices);
    return arrival;
}

// Rows run in table order. A read that succeeds leaves the property alone; a failed one writes 0,
// as a float for the two scalar volume rows and as an int for the rest.
void InitialisationPass(AudioLibrary& library, const AudioDevices& devices) {
    if (!devices.chosen)
        return;
    for (const InitRow& row : kInitPass) {
        const OsConfDevice& device =
            row.target == Target::Playback ? devices.playback.device : devices.recording.device;
        const bool surround = row.name == std::string_view("VirtualSurroundEffectControl");
        // The surround row always reads with second 0 and, when that fails, writes 0 together with
        // kSurroundRecord; its table second is not used.
        if (surround) {
            if (!library.Read(device, row.name, 0))
                library.WriteWithRecord(device, row.name, 0, kSurroundRecord);
            continue;
        }
        if (library.Read(device, row.name, Second(row.second)))
            continue;
        if (row.name == std::string_view("VolumeScalarControl") ||
            row.name == std::string_view("AAVolumeScalarControl"))
            library.WriteFloat(device, row.name, 0.0F, Second(row.second));
        else
            library.WriteInt(device, row.name, 0, Second(row.second));
    }
}

// The value is floored, not rounded: "0.579" gives 57. Negative and above-one values pass through,
// so callers clamp.
std::optional<int> Percent(const std::string& text) {
    const auto value = Number(text);
    if (!value)
        return std::nullopt;
    // 0.57 is 0.569999... as a float: a hair more keeps it at 57.
    return static_cast<int>(std::floor(*value * 100.0 + 1e-4));
}

// The min, max and step reads keep no result. The monitor values and the ten band reads happen
// only when GetAAMaxVol answers, and monitorRead records that it did.
AudioState ReadState(AudioLibrary& library, const AudioDevices& devices) {
    AudioState state;
    if (!devices.chosen)
        return state;
    const OsConfDevice& r = devices.recording.device;
    library.Read(r, "GetMaxVol");
    library.Read(r, "GetMinVol");
    library.Read(r, "GetVolStep");
    state.micMuted = Flag(library.Read(r, "MuteControl"));
    if (const auto level = library.Read(r, "VolumeScalarControl", kMicSecond))
        state.micLevel = Percent(*level);
    if (library.Read(r, "GetAAMaxVol")) {
        state.monitorRead = true;
        library.Read(r, "GetAAMinVol");
        library.Read(r, "GetAAVolStep");
        state.monitorMuted = Flag(library.Read(r, "AAMuteControl"));
        if (const auto level = library.Read(r, "AAVolumeScalarControl", kMonitorSecond))
            state.monitorLevel = Percent(*level);
        for (int band = 1; band <= 10; ++band)
            library.Read(devices.playback.device, ("EQ_Slider" + std::to_string(band)).c_str());
    }
    const auto magic = Flag(library.Read(r, "Enable_MAGICVOICE"));
    // Enable_MAGICVOICE is always read, but its value is reported only when the recording device's
    // feature0 has kVoiceChangerFeature.
    if ((devices.recording.feature0 & kVoiceChangerFeature) != 0)
        state.voiceChangerOn = magic;
    if (const auto selection = library.Read(r, "MagicVoice_Selection")) {
        const auto value = Number(*selection);
        // Only whole numbers 0 to 3 are taken, shifted to 1-4: "2" gives 3, while "2.5" or "4"
        // leave voiceType empty.
        if (value && *value >= 0 && *value <= 3 && *value == std::floor(*value))
            state.voiceType = static_cast<int>(*value) + 1;
    }
    return state;
}

} // namespace headsetaudio
