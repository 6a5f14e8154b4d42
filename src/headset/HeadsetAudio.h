#pragma once

// What the headset page asks of its audio library, as plain steps that run on the
// page's device worker: choosing the playback and recording devices when the headset
// arrives, the initialisation pass, and reading the audio state.

#include "headset/AudioLibrary.h"

#include <optional>
#include <string>
#include <vector>

// One chosen device with the feature fields the page uses.
struct AudioDeviceRecord {
    OsConfDevice device{};
    int feature0 = 0;
    int feature4 = 0;
    int feature6 = 0;
};

struct AudioDevices {
    bool chosen = false; // false: no playback device, nothing is touched
    AudioDeviceRecord playback;
    AudioDeviceRecord recording;
};

// The values the state read brought; each only when its read succeeded.
struct AudioState {
    std::optional<bool> micMuted;
    std::optional<int> micLevel;
    bool monitorRead = false; // "GetAAMaxVol" answered
    std::optional<bool> monitorMuted;
    std::optional<int> monitorLevel;
    std::optional<bool> voiceChangerOn;
    std::optional<int> voiceType; // 1-4
};

// What an arrival found.
struct AudioArrival {
    bool initFailed = false;
    bool featuresShort = false; // a feature list with fewer than 7 fields
    AudioDevices devices;
    AudioState state;
};

namespace headsetaudio {

inline constexpr int kFeatureFields = 7;
inline constexpr int kVoiceChangerFeature = 0x20000;

// Fields 0, 4 and 6 of a comma-separated list; missing fields read 0. *fields gets
// the count.
AudioDeviceRecord ParseFeatures(const std::string& text, int* fields);

// The device of a flow whose type comes first in types and whose state is 1.
std::optional<OsConfDevice> ChooseDevice(AudioLibrary& library, int flow,
                                         const std::vector<int>& types);

// Starts the library when it has not started yet, makes its device list and chooses
// the devices; then the initialisation pass and the state read.
AudioArrival Arrive(AudioLibrary& library);

// Writes 0 to each property whose read fails, in the library's order.
void InitialisationPass(AudioLibrary& library, const AudioDevices& devices);
AudioState ReadState(AudioLibrary& library, const AudioDevices& devices);

// "0.57" gives 57 (truncated); nullopt for text that is no number.
std::optional<int> Percent(const std::string& text);

} // namespace headsetaudio
