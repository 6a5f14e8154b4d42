// The simulated headset's sound function as its audio library sees it: the playback
// and recording devices, their properties as text, the writes in order, and the
// failures a test asks for. The simulated audio library reaches it through the
// control socket ("audio headset ...").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tivrel::sim {

class HeadsetAudio {
public:
    HeadsetAudio();
    void reset();

    // The devices exist only while the headset is plugged.
    void setPlugged(bool plugged) { m_plugged = plugged; }

    // "audio headset ARGS...": one answer line.
    std::string command(const std::vector<std::string>& args);

private:
    struct Device {
        int type = 0;
        int state = 0;
    };
    struct Failure {
        bool read = false;
        bool write = false;
    };

    std::string devices(const std::vector<std::string>& args);
    std::string read(const std::vector<std::string>& args);
    std::string write(const std::vector<std::string>& args);
    std::string fail(const std::vector<std::string>& args);
    bool knownDevice(const std::string& word) const;

    static std::string listText(const std::vector<Device>& list);
    static std::optional<std::vector<Device>> parseList(const std::string& text);

    bool m_plugged = false;
    bool m_initFails = false;
    std::vector<Device> m_playback;
    std::vector<Device> m_recording;
    std::map<std::string, std::string> m_values;
    std::map<std::string, Failure> m_failures;
    std::vector<std::string> m_writes;
};

} // namespace tivrel::sim
