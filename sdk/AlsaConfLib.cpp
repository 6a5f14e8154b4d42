// libosConfLib.so: the audio library over ALSA. Its devices are the USB audio cards
// (the headset's sound function); a card with a microphone volume gives a recording
// device, one with a speaker volume a playback device.

#include "ConfLibText.h"
#include "MixerProperties.h"

#include <alsa/asoundlib.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using osconf::Mixer;
using osconf::Side;
using osconf::VolumeRange;

// One card's simple mixer, open for the life of the object.
class AlsaMixer : public Mixer {
public:
    // Opens the simple mixer of ALSA card "hw:N". If opening, attaching, registering the simple
    // elements or loading fails, m_mixer stays null; every method then answers empty, false or
    // nullopt, so callers check IsOpen before relying on it.
    explicit AlsaMixer(int card) {
        const std::string name = "hw:" + std::to_string(card);
        if (snd_mixer_open(&m_mixer, 0) < 0) {
            m_mixer = nullptr;
            return;
        }
        if (snd_mixer_attach(m_mixer, name.c_str()) < 0 ||
            snd_mixer_selem_register(m_mixer, nullptr, nullptr) < 0 ||
            snd_mixer_load(m_mixer) < 0) {
            // A failure after snd_mixer_open closes the half-built handle here, so the destructor
            // only ever sees a fully loaded mixer or null.
            snd_mixer_close(m_mixer);
            m_mixer = nullptr;
        }
    }
    ~AlsaMixer() override {
        if (m_mixer)
            snd_mixer_close(m_mixer);
    }
    // Copying is deleted because two copies would share one handle and each destructor would close
    // it.
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;

    bool IsOpen() const { return m_mixer != nullptr; }

    // Lists only elements with index 0; Find also looks up index 0, so every name listed here is
    // one Find can reach.
    std::vector<std::string> Elements() const override {
        std::vector<std::string> names;
        if (!m_mixer)
            return names;
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(m_mixer); e; e = snd_mixer_elem_next(e)) {
            if (snd_mixer_selem_get_index(e) == 0)
                names.emplace_back(snd_mixer_selem_get_name(e));
        }
        return names;
    }
    // An unknown element gives false, because Find returns null for it.
    bool HasVolume(const std::string& element, Side side) const override {
        snd_mixer_elem_t* e = Find(element);
        return e && (side == Side::Playback ? snd_mixer_selem_has_playback_volume(e)
                                            : snd_mixer_selem_has_capture_volume(e));
    }
    bool HasSwitch(const std::string& element, Side side) const override {
        snd_mixer_elem_t* e = Find(element);
        return e && (side == Side::Playback ? snd_mixer_selem_has_playback_switch(e)
                                            : snd_mixer_selem_has_capture_switch(e));
    }
    // HasVolume runs first so the range call only receives an element that exists and has a volume
    // on that side; a negative ALSA result becomes nullopt.
    std::optional<VolumeRange> Range(const std::string& element, Side side) const override {
        if (!HasVolume(element, side))
            return std::nullopt;
        VolumeRange range;
        snd_mixer_elem_t* e = Find(element);
        const int r = side == Side::Playback
                          ? snd_mixer_selem_get_playback_volume_range(e, &range.min, &range.max)
                          : snd_mixer_selem_get_capture_volume_range(e, &range.min, &range.max);
        return r < 0 ? std::nullopt : std::optional<VolumeRange>(range);
    }
    std::optional<long> Volume(const std::string& element, Side side) const override {
        if (!HasVolume(element, side))
            return std::nullopt;
        long value = 0;
        snd_mixer_elem_t* e = Find(element);
        // Only the front-left channel is read, so on a stereo element with unequal channels the
        // answer is the left value.
        const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
        const int r = side == Side::Playback
                          ? snd_mixer_selem_get_playback_volume(e, channel, &value)
                          : snd_mixer_selem_get_capture_volume(e, channel, &value);
        return r < 0 ? std::nullopt : std::optional<long>(value);
    }
    // Sets every channel of the side to the same raw value; MixerProperties::Write clamps the
    // value to Range before calling this.
    bool SetVolume(const std::string& element, Side side, long value) override {
        if (!HasVolume(element, side))
            return false;
        snd_mixer_elem_t* e = Find(element);
        return (side == Side::Playback ? snd_mixer_selem_set_playback_volume_all(e, value)
                                       : snd_mixer_selem_set_capture_volume_all(e, value)) >= 0;
    }
    // Reads the front-left channel; true means the switch lets sound through, as Mixer documents.
    std::optional<bool> Switch(const std::string& element, Side side) const override {
        if (!HasSwitch(element, side))
            return std::nullopt;
        int on = 0;
        snd_mixer_elem_t* e = Find(element);
        const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
        const int r = side == Side::Playback ? snd_mixer_selem_get_playback_switch(e, channel, &on)
                                             : snd_mixer_selem_get_capture_switch(e, channel, &on);
        return r < 0 ? std::nullopt : std::optional<bool>(on != 0);
    }
    bool SetSwitch(const std::string& element, Side side, bool on) override {
        if (!HasSwitch(element, side))
            return false;
        snd_mixer_elem_t* e = Find(element);
        return (side == Side::Playback
                    ? snd_mixer_selem_set_playback_switch_all(e, on ? 1 : 0)
                    : snd_mixer_selem_set_capture_switch_all(e, on ? 1 : 0)) >= 0;
    }

private:
    // The id is allocated on the stack with alloca and freed when Find returns; the returned
    // element belongs to m_mixer.
    snd_mixer_elem_t* Find(const std::string& element) const {
        if (!m_mixer)
            return nullptr;
        snd_mixer_selem_id_t* id = nullptr;
        snd_mixer_selem_id_alloca(&id);
        snd_mixer_selem_id_set_index(id, 0);
        snd_mixer_selem_id_set_name(id, element.c_str());
        return snd_mixer_find_selem(m_mixer, id);
    }

    // Owned; stays null when the constructor failed.
    snd_mixer_t* m_mixer = nullptr;
};

// A card counts as USB only if its control opens and its driver name is exactly "USB-Audio"; a
// card whose control cannot be opened counts as not USB.
bool IsUsbCard(int card) {
    snd_ctl_t* ctl = nullptr;
    const std::string name = "hw:" + std::to_string(card);
    if (snd_ctl_open(&ctl, name.c_str(), 0) < 0)
        return false;
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca(&info);
    const bool usb = snd_ctl_card_info(ctl, info) >= 0 &&
                     std::string(snd_ctl_card_info_get_driver(info)) == "USB-Audio";
    snd_ctl_close(ctl);
    return usb;
}

// g_mutex guards g_devices in CreateDeviceList, GetDeviceCount and GetDeviceById.
std::mutex g_mutex;
// Indexed by flow: [0] holds playback devices (OSCONF_FLOW_PLAYBACK) and [1] holds recording
// devices (OSCONF_FLOW_RECORDING).
std::vector<OsConfDevice> g_devices[2];

// Only checks that the card's control can still be opened. It does not check whether the card is
// still USB or still has its volumes.
bool Present(const OsConfDevice& device) {
    const std::string name = "hw:" + std::to_string(device.id);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, name.c_str(), 0) < 0)
        return false;
    snd_ctl_close(ctl);
    return true;
}

} // namespace

extern "C" {

// Init and UnInit keep no state, because each call opens whatever it needs.
__attribute__((visibility("default"))) int32_t ConfLibInit(void) {
    return 0;
}

__attribute__((visibility("default"))) int32_t ConfLibUnInit(void) {
    return 0;
}

// Rebuilds both lists from scratch. One card can yield two records with the same id. For example,
// card 2 with a "PCM" playback volume and a "Mic" capture volume gives {2,1,0,1} in the playback
// list and {2,2,1,1} in the recording list.
__attribute__((visibility("default"))) int32_t CreateDeviceList(void) {
    const std::lock_guard lock(g_mutex);
    g_devices[0].clear();
    g_devices[1].clear();
    int card = -1;
    // snd_card_next starts from -1 and sets card to -1 after the last card; an error also ends the
    // scan.
    while (snd_card_next(&card) >= 0 && card >= 0) {
        if (!IsUsbCard(card))
            continue;
        // The mixer is opened only for FindRoles and is closed at the end of each iteration.
        AlsaMixer mixer(card);
        if (!mixer.IsOpen())
            continue;
        const osconf::MixerRoles roles = osconf::FindRoles(mixer);
        if (!roles.playback.empty())
            g_devices[0].push_back(
                {card, OSCONF_TYPE_SPEAKERS, OSCONF_FLOW_PLAYBACK, OSCONF_STATE_PRESENT});
        if (!roles.capture.empty())
            g_devices[1].push_back(
                {card, OSCONF_TYPE_MICROPHONE, OSCONF_FLOW_RECORDING, OSCONF_STATE_PRESENT});
    }
    return 0;
}

// Flows outside 0..1 are rejected before they can index g_devices.
__attribute__((visibility("default"))) int32_t GetDeviceCount(int32_t flow, int32_t* count) {
    if (!count || flow < 0 || flow > 1)
        return -1;
    const std::lock_guard lock(g_mutex);
    *count = static_cast<int32_t>(g_devices[flow].size());
    return 0;
}

// The index follows the order of the last CreateDeviceList. State is recomputed on every call, so
// an unplugged card reads state 0 but stays in the list until the next rebuild.
__attribute__((visibility("default"))) int32_t GetDeviceById(int32_t flow, int32_t index,
                                                             OsConfDevice* device) {
    if (!device || flow < 0 || flow > 1)
        return -1;
    const std::lock_guard lock(g_mutex);
    const auto& list = g_devices[flow];
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return -1;
    *device = list[static_cast<std::size_t>(index)];
    device->state = Present(*device) ? OSCONF_STATE_PRESENT : 0;
    return 0;
}

// Each call opens a fresh mixer and recomputes the roles, so changes to the card since the list
// was built are seen. *value must be non-null in both directions: a read writes text into it, and
// a write reads its first four bytes.
__attribute__((visibility("default"))) int32_t PropertyControl(OsConfDevice device,
                                                               const OsConfChar* name, void** value,
                                                               void** second, int32_t direction) {
    if (!name || !value || !*value || device.flow < 0 || device.flow > 1)
        return -1;
    (void)second; // ALSA's controls take no second argument
    // A device's id is its ALSA card number, as set by CreateDeviceList.
    AlsaMixer mixer(device.id);
    if (!mixer.IsOpen())
        return -1;
    osconf::MixerProperties properties(mixer, device.flow == OSCONF_FLOW_RECORDING);
    const std::string property = osconf::NameText(name);
    if (direction == OSCONF_READ) {
        const auto text = properties.Read(property);
        if (!text)
            return -1;
        osconf::PutText(*value, *text);
        return 0;
    }
    if (direction != OSCONF_WRITE)
        return -1;
    // IntAt and FloatAt read the same four bytes; Write uses whichever one the property name calls
    // for.
    return properties.Write(property, osconf::IntAt(*value), osconf::FloatAt(*value)) ? 0 : -1;
}

// The callback is accepted and dropped; this library sends no events.
__attribute__((visibility("default"))) int32_t RegisterCallbackFunction(OsConfCallback, void*) {
    return 0;
}

// The ASIO panel and test sounds are not provided, so these calls report failure.
__attribute__((visibility("default"))) int32_t ShowAsioPanel(void) {
    return -1;
}

__attribute__((visibility("default"))) int32_t PlayTestSound(OsConfDevice) {
    return -1;
}

__attribute__((visibility("default"))) int32_t StopTestSound(OsConfDevice) {
    return -1;
}

// With no test sound ever started, closing has nothing to do.
__attribute__((visibility("default"))) int32_t CloseTestSound(void) {
    return 0;
}

} // extern "C"
