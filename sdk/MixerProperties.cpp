/*
 * Maps the library's property names onto the elements of one sound card's mixer. FindRoles chooses
 * the elements that serve as speaker, microphone and monitor; MixerProperties computes these roles
 * once at construction. Read and Write turn a property name into an element and side through
 * VolumeTarget, then query or set it through the Mixer interface. Names prefixed "AA" or "GetAA"
 * address the monitor and work only on a recording device. Any other unrecognised name is treated
 * as a raw element name, used only if the card has a control by that name.
 */
#include "MixerProperties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace osconf {

namespace {

// Element names of USB audio cards, most telling first.
constexpr std::array kPlaybackNames = {"PCM", "Speaker", "Headphone", "Headset", "Master"};
constexpr std::array kCaptureNames = {"Mic", "Capture", "Headset", "Microphone"};

// Preferred names are tried in order, then every element in the card's own order; the first with a
// volume on that side wins, and the result is empty if none has one. For example, a card with
// playback volumes on "Headset" and "PCM" gives "PCM".
template <typename Names> std::string FirstWith(const Mixer& mixer, const Names& names, Side side) {
    for (const char* name : names) {
        if (mixer.HasVolume(name, side))
            return name;
    }
    for (const std::string& name : mixer.Elements()) {
        if (mixer.HasVolume(name, side))
            return name;
    }
    return {};
}

// Formats with up to six significant digits: 0.25 becomes "0.25" and 1/3 becomes "0.333333".
std::string Number(double value) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.6g", value);
    return text.data();
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "AAVolumeControl" is "VolumeControl" of the monitor.
std::string WithoutMonitor(const std::string& name) {
    // For example, "AAVolumeControl" becomes "VolumeControl" and "GetAAMaxVol" becomes
    // "GetMaxVol"; other names pass through unchanged.
    if (StartsWith(name, "AA"))
        return name.substr(2);
    if (StartsWith(name, "GetAA"))
        return "Get" + name.substr(5);
    return name;
}

bool IsMonitorName(const std::string& name) {
    return StartsWith(name, "AA") || StartsWith(name, "GetAA");
}

} // namespace

MixerRoles FindRoles(const Mixer& mixer) {
    MixerRoles roles;
    roles.playback = FirstWith(mixer, kPlaybackNames, Side::Playback);
    // The capture element first: a card's "Mic" may also have a playback side, the
    // monitor, which must not become the speakers' volume.
    roles.capture = FirstWith(mixer, kCaptureNames, Side::Capture);
    // An explicit sidetone control is preferred: the first element whose name contains "Sidetone"
    // and has a playback volume.
    for (const std::string& name : mixer.Elements()) {
        if (name.find("Sidetone") != std::string::npos && mixer.HasVolume(name, Side::Playback)) {
            roles.sidetone = name;
            break;
        }
    }
    // USB audio class cards show the monitor as the microphone's playback side.
    if (roles.sidetone.empty() && !roles.capture.empty() &&
        mixer.HasVolume(roles.capture, Side::Playback))
        roles.sidetone = roles.capture;
    // This keeps the speaker volume from moving the monitor. For example, a card whose only
    // playback volume is on "Mic" gets playback "Mic" from the fallback, capture "Mic" and
    // sidetone "Mic"; playback is then cleared, and the card yields no playback device.
    if (roles.playback == roles.sidetone && !roles.sidetone.empty())
        roles.playback.clear();
    return roles;
}

MixerProperties::MixerProperties(Mixer& mixer, bool recording)
    : m_mixer(mixer), m_recording(recording), m_roles(FindRoles(mixer)) {}

std::optional<MixerProperties::Target>
MixerProperties::VolumeTarget(const std::string& name) const {
    // Monitor names are valid only on a recording device with a sidetone, and always use the
    // playback side of that element.
    if (IsMonitorName(name)) {
        if (!m_recording || m_roles.sidetone.empty())
            return std::nullopt;
        return Target{m_roles.sidetone, Side::Playback};
    }
    const std::string& element = m_recording ? m_roles.capture : m_roles.playback;
    if (element.empty())
        return std::nullopt;
    return Target{element, m_recording ? Side::Capture : Side::Playback};
}

std::optional<std::string> MixerProperties::Read(const std::string& name) const {
    // This check comes before WithoutMonitor, so "GetSupportFeature" is answered even for a card
    // with no volumes.
    if (name == "GetSupportFeature")
        return std::string(kNoFeatures);
    const std::string base = WithoutMonitor(name);
    if (base == "VolumeScalarControl" || base == "VolumeControl" || base == "MuteControl" ||
        base == "GetMaxVol" || base == "GetMinVol" || base == "GetVolStep") {
        const auto target = VolumeTarget(name);
        if (!target)
            return std::nullopt;
        if (base == "MuteControl") {
            const auto on = m_mixer.Switch(target->element, target->side);
            // Mute is the inverse of the switch: a switch that is on (sound passes) reads as "0",
            // and one that is off reads as "1".
            return on ? std::optional<std::string>(*on ? "0" : "1") : std::nullopt;
        }
        const auto range = m_mixer.Range(target->element, target->side);
        if (!range)
            return std::nullopt;
        if (base == "GetMaxVol")
            return std::to_string(range->max);
        if (base == "GetMinVol")
            return std::to_string(range->min);
        if (base == "GetVolStep")
            return std::string("1");
        const auto volume = m_mixer.Volume(target->element, target->side);
        if (!volume)
            return std::nullopt;
        if (base == "VolumeControl")
            return std::to_string(*volume);
        // The scalar is the position within the range. For example, range 0..40 with volume 10
        // gives 0.25, read as "0.25"; a range of zero width reads as 0.
        const long span = range->max - range->min;
        return Number(span > 0 ? static_cast<double>(*volume - range->min) / span : 0.0);
    }
    // Effects: only where the card's driver shows a control of that name.
    for (const Side side : {Side::Playback, Side::Capture}) {
        // Playback is checked before capture, and volume before switch, so an element with both a
        // volume and a switch reads as its volume.
        if (m_mixer.HasVolume(name, side)) {
            const auto volume = m_mixer.Volume(name, side);
            return volume ? std::optional<std::string>(std::to_string(*volume)) : std::nullopt;
        }
        if (m_mixer.HasSwitch(name, side)) {
            const auto on = m_mixer.Switch(name, side);
            return on ? std::optional<std::string>(*on ? "1" : "0") : std::nullopt;
        }
    }
    return std::nullopt;
}

bool MixerProperties::Write(const std::string& name, int intValue, float floatValue) {
    const std::string base = WithoutMonitor(name);
    if (base == "VolumeScalarControl" || base == "VolumeControl" || base == "MuteControl") {
        const auto target = VolumeTarget(name);
        if (!target)
            return false;
        // intValue 0 turns the switch on (unmuted); any other value mutes.
        if (base == "MuteControl")
            return m_mixer.SetSwitch(target->element, target->side, intValue == 0);
        const auto range = m_mixer.Range(target->element, target->side);
        if (!range)
            return false;
        long value = intValue;
        if (base == "VolumeScalarControl") {
            // NaN and infinities are refused; other floats are clamped to 0..1. For example, 0.75
            // on range -20..20 gives -20 + lround(30) = 10.
            if (!std::isfinite(floatValue))
                return false;
            const double fraction = std::clamp(static_cast<double>(floatValue), 0.0, 1.0);
            value =
                range->min + std::lround(fraction * static_cast<double>(range->max - range->min));
        }
        // This final clamp also bounds raw VolumeControl values: 500 on a 0..40 range is written
        // as 40.
        return m_mixer.SetVolume(target->element, target->side,
                                 std::clamp(value, range->min, range->max));
    }
    for (const Side side : {Side::Playback, Side::Capture}) {
        if (m_mixer.HasVolume(name, side))
            return m_mixer.SetVolume(name, side, intValue);
        if (m_mixer.HasSwitch(name, side))
            return m_mixer.SetSwitch(name, side, intValue != 0);
    }
    return false;
}

} // namespace osconf
