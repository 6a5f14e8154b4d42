#include "HeadsetAudio.h"

#include "CommandWords.h"

#include <array>
#include <cstdio>

namespace tivrel::sim {

namespace {

// A headset with every property its library knows: nothing needs writing at start.
// Feature 0 carries bit 0x20000, the voice changer.
constexpr std::array<std::pair<const char*, const char*>, 33> kFactoryValues = {{
    {"GetSupportFeature", "131072,0,0,0,0,0,0"},
    {"VirtualSurroundEffectControl", "0"},
    {"Enable_ENC_LFX", "0"},
    {"VolumeControl", "80"},
    {"Enable_EQ_GFX", "1"},
    {"EQ_Slider1", "0"},
    {"EQ_Slider2", "0"},
    {"EQ_Slider3", "0"},
    {"EQ_Slider4", "0"},
    {"EQ_Slider5", "0"},
    {"EQ_Slider6", "0"},
    {"EQ_Slider7", "0"},
    {"EQ_Slider8", "0"},
    {"EQ_Slider9", "0"},
    {"EQ_Slider10", "0"},
    {"Enable_RFX_GFX", "0"},
    {"RFX_ENVIRONMENT", "0"},
    {"RFX_ROOMSIZE", "0"},
    {"MuteControl", "0"},
    {"VolumeScalarControl", "0.8"},
    {"AAVolumeControl", "30"},
    {"AAMuteControl", "1"},
    {"AAVolumeScalarControl", "0.3"},
    {"Enable_MAGICVOICE", "0"},
    {"MagicVoice_Selection", "0"},
    {"Enable_MICECHO", "0"},
    {"GetMaxVol", "100"},
    {"GetMinVol", "0"},
    {"GetVolStep", "1"},
    {"GetAAMaxVol", "100"},
    {"GetAAMinVol", "0"},
    {"GetAAVolStep", "1"},
    {"PlayTestSound", "0"},
}};

} // namespace

HeadsetAudio::HeadsetAudio() {
    reset();
}

void HeadsetAudio::reset() {
    m_initFails = false;
    m_playback = {{1, 1}};
    m_recording = {{2, 1}};
    m_values.clear();
    for (const auto& [name, value] : kFactoryValues)
        m_values[name] = value;
    m_failures.clear();
    m_writes.clear();
}

std::string HeadsetAudio::listText(const std::vector<Device>& list) {
    if (list.empty())
        return "-";
    std::string text;
    for (const Device& d : list) {
        if (!text.empty())
            text += ",";
        text += std::to_string(d.type) + ":" + std::to_string(d.state);
    }
    return text;
}

std::optional<std::vector<HeadsetAudio::Device>> HeadsetAudio::parseList(const std::string& text) {
    std::vector<Device> list;
    if (text == "-")
        return list;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string pair = text.substr(start, end - start);
        const std::size_t colon = pair.find(':');
        const auto type =
            colon == std::string::npos ? std::nullopt : parseNumber(pair.substr(0, colon), 255);
        const auto state =
            colon == std::string::npos ? std::nullopt : parseNumber(pair.substr(colon + 1), 255);
        if (!type || !state || list.size() >= 16)
            return std::nullopt;
        list.push_back({static_cast<int>(*type), static_cast<int>(*state)});
        start = end + 1;
    }
    return list;
}

std::string HeadsetAudio::command(const std::vector<std::string>& args) {
    if (args.empty())
        return errorReply("expected a sub-command (try help)");
    const std::string& sub = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (sub == "devices")
        return devices(rest);
    if (sub == "read")
        return read(rest);
    if (sub == "write")
        return write(rest);
    if (sub == "fail")
        return fail(rest);
    if (sub == "init") {
        if (rest.empty())
            return m_initFails ? errorReply("the library's start fails") : "ok";
        if (rest.size() != 1 || (rest[0] != "fail" && rest[0] != "ok"))
            return errorReply("expected init [fail|ok]");
        m_initFails = rest[0] == "fail";
        return "ok";
    }
    if (sub == "get") {
        if (rest.size() != 1)
            return errorReply("expected get NAME");
        const auto it = m_values.find(rest[0]);
        return it == m_values.end() ? errorReply(rest[0] + " is not set") : it->second;
    }
    if (sub == "set") {
        if (rest.size() != 2)
            return errorReply("expected set NAME VALUE");
        m_values[rest[0]] = rest[1];
        return "ok";
    }
    if (sub == "unset") {
        if (rest.size() != 1)
            return errorReply("expected unset NAME");
        m_values.erase(rest[0]);
        return "ok";
    }
    if (sub == "features") {
        if (rest.size() != 1)
            return errorReply("expected features TEXT");
        m_values["GetSupportFeature"] = rest[0];
        return "ok";
    }
    if (sub == "writes") {
        if (rest.size() == 1 && rest[0] == "clear") {
            m_writes.clear();
            return "ok";
        }
        if (!rest.empty())
            return errorReply("expected writes [clear]");
        if (m_writes.empty())
            return "none";
        std::string text;
        for (const std::string& w : m_writes)
            text += (text.empty() ? "" : "; ") + w;
        return text;
    }
    return errorReply("unknown audio command " + sub);
}

std::string HeadsetAudio::devices(const std::vector<std::string>& args) {
    if (args.empty())
        return m_plugged ? listText(m_playback) + " " + listText(m_recording) : "- -";
    if (args.size() != 2)
        return errorReply("expected devices PLAYBACK RECORDING (type:state lists or -)");
    const auto playback = parseList(args[0]);
    const auto recording = parseList(args[1]);
    if (!playback || !recording)
        return errorReply("expected type:state lists of at most 16, or -");
    m_playback = *playback;
    m_recording = *recording;
    return "ok";
}

bool HeadsetAudio::knownDevice(const std::string& word) const {
    if (!m_plugged)
        return false;
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos)
        return false;
    const auto flow = parseNumber(word.substr(0, colon), 1);
    const auto index = parseNumber(word.substr(colon + 1), 15);
    if (!flow || !index)
        return false;
    return *index < (*flow == 0 ? m_playback : m_recording).size();
}

std::string HeadsetAudio::read(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return errorReply("expected read FLOW:INDEX NAME");
    if (!knownDevice(args[0]))
        return errorReply("no device " + args[0]);
    if (m_failures[args[1]].read)
        return errorReply("reading " + args[1] + " fails");
    const auto it = m_values.find(args[1]);
    return it == m_values.end() ? errorReply(args[1] + " is not set") : it->second;
}

std::string HeadsetAudio::write(const std::vector<std::string>& args) {
    if (args.size() != 3 && args.size() != 4)
        return errorReply("expected write FLOW:INDEX NAME VALUE [SECOND]");
    if (!knownDevice(args[0]))
        return errorReply("no device " + args[0]);
    if (m_failures[args[1]].write)
        return errorReply("writing " + args[1] + " fails");
    std::string entry = args[0] + " " + args[1] + " " + args[2];
    if (args.size() == 4)
        entry += " " + args[3];
    m_writes.push_back(entry);
    m_values[args[1]] = args[2];
    return "ok";
}

std::string HeadsetAudio::fail(const std::vector<std::string>& args) {
    if (args.size() != 2 || (args[1] != "read" && args[1] != "write" && args[1] != "none"))
        return errorReply("expected fail NAME read|write|none");
    Failure& f = m_failures[args[0]];
    if (args[1] == "none")
        f = {};
    else if (args[1] == "read")
        f.read = true;
    else
        f.write = true;
    return "ok";
}

} // namespace tivrel::sim
