// The library's properties over one sound card's mixer. The mixer is an interface
// so that the properties can be tested against a fake card; AlsaMixer is the real one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace osconf {

enum class Side { Playback, Capture };

struct VolumeRange {
    long min = 0;
    long max = 0;
};

class Mixer {
public:
    virtual ~Mixer() = default;
    virtual std::vector<std::string> Elements() const = 0;
    virtual bool HasVolume(const std::string& element, Side side) const = 0;
    virtual bool HasSwitch(const std::string& element, Side side) const = 0;
    virtual std::optional<VolumeRange> Range(const std::string& element, Side side) const = 0;
    virtual std::optional<long> Volume(const std::string& element, Side side) const = 0;
    virtual bool SetVolume(const std::string& element, Side side, long value) = 0;
    // A switch that is on lets the sound through (not muted).
    virtual std::optional<bool> Switch(const std::string& element, Side side) const = 0;
    virtual bool SetSwitch(const std::string& element, Side side, bool on) = 0;
};

// Which of the card's elements serve the library's volumes.
struct MixerRoles {
    std::string playback; // speakers' volume and switch
    std::string capture;  // microphone's
    std::string sidetone; // the microphone monitor; empty when the card has none
};
MixerRoles FindRoles(const Mixer& mixer);

// The answer to "GetSupportFeature": seven fields, no effect the program knows.
inline constexpr const char* kNoFeatures = "0,0,0,0,0,0,0";

class MixerProperties {
public:
    MixerProperties(Mixer& mixer, bool recording);

    // The value as text; nullopt when the card lacks what the property needs.
    std::optional<std::string> Read(const std::string& name) const;
    // intValue or floatValue as IsScalarProperty says; false when the card lacks it.
    bool Write(const std::string& name, int intValue, float floatValue);

private:
    // The element and side behind a volume property, or nothing.
    struct Target {
        std::string element;
        Side side = Side::Playback;
    };
    std::optional<Target> VolumeTarget(const std::string& name) const;

    Mixer& m_mixer;
    bool m_recording;
    MixerRoles m_roles;
};

} // namespace osconf
