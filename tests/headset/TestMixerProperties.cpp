// The ALSA library's properties over a fake sound card: the microphone level as a
// fraction of the card's range, mute as the inverse of the capture switch, the
// monitor only where the card has a sidetone, effects only where the driver shows
// them. A last test looks at a real USB headset card when one is plugged in.

#include "MixerProperties.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <map>
#include <set>

namespace {

using osconf::Side;

class FakeMixer : public osconf::Mixer {
public:
    struct Element {
        bool playbackVolume = false;
        bool captureVolume = false;
        bool playbackSwitch = false;
        bool captureSwitch = false;
        osconf::VolumeRange range{0, 100};
        long playback = 0;
        long capture = 0;
        bool playbackOn = true;
        bool captureOn = true;
    };
    std::map<std::string, Element> elements;

    std::vector<std::string> Elements() const override {
        std::vector<std::string> names;
        for (const auto& [name, e] : elements)
            names.push_back(name);
        return names;
    }
    const Element* Get(const std::string& name) const {
        const auto it = elements.find(name);
        return it == elements.end() ? nullptr : &it->second;
    }
    bool HasVolume(const std::string& name, Side side) const override {
        const Element* e = Get(name);
        return e && (side == Side::Playback ? e->playbackVolume : e->captureVolume);
    }
    bool HasSwitch(const std::string& name, Side side) const override {
        const Element* e = Get(name);
        return e && (side == Side::Playback ? e->playbackSwitch : e->captureSwitch);
    }
    std::optional<osconf::VolumeRange> Range(const std::string& name, Side side) const override {
        return HasVolume(name, side) ? std::optional(Get(name)->range) : std::nullopt;
    }
    std::optional<long> Volume(const std::string& name, Side side) const override {
        if (!HasVolume(name, side))
            return std::nullopt;
        return side == Side::Playback ? Get(name)->playback : Get(name)->capture;
    }
    bool SetVolume(const std::string& name, Side side, long value) override {
        if (!HasVolume(name, side))
            return false;
        (side == Side::Playback ? elements[name].playback : elements[name].capture) = value;
        return true;
    }
    std::optional<bool> Switch(const std::string& name, Side side) const override {
        if (!HasSwitch(name, side))
            return std::nullopt;
        return side == Side::Playback ? Get(name)->playbackOn : Get(name)->captureOn;
    }
    bool SetSwitch(const std::string& name, Side side, bool on) override {
        if (!HasSwitch(name, side))
            return false;
        (side == Side::Playback ? elements[name].playbackOn : elements[name].captureOn) = on;
        return true;
    }
};

// A USB headset as its driver shows it: speaker volume and switch, microphone
// capture volume 0-35 with its switch, and the microphone's playback side (the
// monitor) only when sidetone is true.
FakeMixer Headset(bool sidetone) {
    FakeMixer mixer;
    FakeMixer::Element speaker;
    speaker.playbackVolume = speaker.playbackSwitch = true;
    speaker.range = {0, 151};
    speaker.playback = 100;
    mixer.elements["Speaker"] = speaker;
    FakeMixer::Element mic;
    mic.captureVolume = mic.captureSwitch = true;
    mic.range = {0, 35};
    mic.capture = 20;
    mic.playbackVolume = mic.playbackSwitch = sidetone;
    mic.playback = 7;
    mixer.elements["Mic"] = mic;
    return mixer;
}

TEST(MixerProperties, MicrophoneLevelIsAFractionOfTheCardsRange) {
    FakeMixer mixer = Headset(true);
    osconf::MixerProperties recording(mixer, true);
    const double fraction = std::stod(recording.Read("VolumeScalarControl").value());
    EXPECT_NEAR(fraction, 20.0 / 35.0, 1e-5);
    EXPECT_EQ(recording.Read("VolumeControl"), "20");
    EXPECT_EQ(recording.Read("GetMaxVol"), "35");
    EXPECT_EQ(recording.Read("GetMinVol"), "0");
    ASSERT_TRUE(recording.Write("VolumeScalarControl", 0, 0.57F));
    EXPECT_EQ(mixer.elements["Mic"].capture, 20); // 0.57 of 35, rounded
    ASSERT_TRUE(recording.Write("VolumeScalarControl", 0, 1.5F));
    EXPECT_EQ(mixer.elements["Mic"].capture, 35);
    // The speakers' volume is the playback device's, never the microphone's.
    osconf::MixerProperties playback(mixer, false);
    EXPECT_EQ(playback.Read("VolumeControl"), "100");
}

TEST(MixerProperties, MuteIsTheSwitchInverted) {
    FakeMixer mixer = Headset(true);
    osconf::MixerProperties recording(mixer, true);
    EXPECT_EQ(recording.Read("MuteControl"), "0");
    ASSERT_TRUE(recording.Write("MuteControl", 1, 0));
    EXPECT_FALSE(mixer.elements["Mic"].captureOn);
    EXPECT_EQ(recording.Read("MuteControl"), "1");
    ASSERT_TRUE(recording.Write("AAMuteControl", 1, 0));
    EXPECT_FALSE(mixer.elements["Mic"].playbackOn);
}

TEST(MixerProperties, WithoutSidetoneTheMonitorReadsFail) {
    FakeMixer withSidetone = Headset(true);
    osconf::MixerProperties monitored(withSidetone, true);
    EXPECT_EQ(monitored.Read("GetAAMaxVol"), "35");
    EXPECT_NEAR(std::stod(monitored.Read("AAVolumeScalarControl").value()), 7.0 / 35.0, 1e-5);
    ASSERT_TRUE(monitored.Write("AAVolumeScalarControl", 0, 0.3F));
    EXPECT_EQ(withSidetone.elements["Mic"].playback, 11);

    FakeMixer mixer = Headset(false);
    osconf::MixerProperties recording(mixer, true);
    for (const char* name : {"GetAAMaxVol", "AAVolumeScalarControl", "AAMuteControl"}) {
        EXPECT_FALSE(recording.Read(name)) << name;
    }
    EXPECT_FALSE(recording.Write("AAVolumeControl", 3, 0));
}

TEST(MixerProperties, EffectsExistOnlyWhereTheDriverShowsThem) {
    FakeMixer mixer = Headset(false);
    osconf::MixerProperties playback(mixer, false);
    EXPECT_EQ(playback.Read("GetSupportFeature"), osconf::kNoFeatures);
    for (const char* name : {"Enable_EQ_GFX", "EQ_Slider1", "Enable_MAGICVOICE", "RFX_ROOMSIZE"}) {
        EXPECT_FALSE(playback.Read(name)) << name;
        EXPECT_FALSE(playback.Write(name, 1, 0)) << name;
    }
    FakeMixer::Element eq;
    eq.playbackSwitch = true;
    eq.playbackOn = false;
    mixer.elements["Enable_EQ_GFX"] = eq;
    osconf::MixerProperties withEq(mixer, false);
    EXPECT_EQ(withEq.Read("Enable_EQ_GFX"), "0");
    ASSERT_TRUE(withEq.Write("Enable_EQ_GFX", 1, 0));
    EXPECT_TRUE(mixer.elements["Enable_EQ_GFX"].playbackOn);
}

// Runs only with a USB sound card plugged in: reads what the ALSA library would.
TEST(MixerProperties, AUsbHeadsetCardAnswersTheVolumeProperties) {
    int card = -1;
    int usbCard = -1;
    while (snd_card_next(&card) >= 0 && card >= 0 && usbCard < 0) {
        snd_ctl_t* ctl = nullptr;
        const std::string name = "hw:" + std::to_string(card);
        if (snd_ctl_open(&ctl, name.c_str(), 0) < 0)
            continue;
        snd_ctl_card_info_t* info = nullptr;
        snd_ctl_card_info_alloca(&info);
        if (snd_ctl_card_info(ctl, info) >= 0 &&
            std::string(snd_ctl_card_info_get_driver(info)) == "USB-Audio")
            usbCard = card;
        snd_ctl_close(ctl);
    }
    if (usbCard < 0)
        GTEST_SKIP() << "no USB sound card";
    snd_mixer_t* handle = nullptr;
    ASSERT_GE(snd_mixer_open(&handle, 0), 0);
    const std::string name = "hw:" + std::to_string(usbCard);
    ASSERT_GE(snd_mixer_attach(handle, name.c_str()), 0);
    ASSERT_GE(snd_mixer_selem_register(handle, nullptr, nullptr), 0);
    ASSERT_GE(snd_mixer_load(handle), 0);
    std::set<std::string> captures;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle); e; e = snd_mixer_elem_next(e)) {
        if (snd_mixer_selem_has_capture_volume(e))
            captures.insert(snd_mixer_selem_get_name(e));
    }
    snd_mixer_close(handle);
    EXPECT_FALSE(captures.empty()) << "a headset card has a microphone volume";
}

} // namespace
