// The simulated wireless keyboard: one firmware, reachable by cable and through
// its receiver, with the control commands that inspect and drive it. Its ids are
// not the catalogue's, so it lists them (the cable's only while it presents them).
#pragma once

#include "KeyboardFirmware.h"
#include "SimModel.h"
#include "StreamRecorder.h"

#include <map>

namespace tivrel::sim {

class KeyboardDevice;

class KeyboardModel : public SimModel {
public:
    std::string name() const override { return "keyboard"; }
    std::vector<std::string> paths() const override { return {"cable", "receiver"}; }
    std::unique_ptr<SimDevice> makeDevice(const std::string& path) override;
    std::unique_ptr<SimDevice> makeVariant(const std::string& path,
                                           const std::vector<std::string>& words,
                                           std::string* why) override;
    std::optional<std::string> command(const std::string& verb,
                                       const std::vector<std::string>& args) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<ListedIds> listedIds() const override;

    KeyboardFirmware& firmware() { return m_firmware; }
    StreamRecorder& stream() { return m_stream; }
    void attach(LinkPath path, KeyboardDevice* device);
    void detach(LinkPath path, KeyboardDevice* device);

private:
    std::string link(const std::vector<std::string>& args);
    std::string event(const std::vector<std::string>& args);
    std::string status(const std::vector<std::string>& args);
    std::string info(const std::vector<std::string>& args);
    std::string read(const std::vector<std::string>& args);
    std::string write(const std::vector<std::string>& args);
    std::string keys(const std::vector<std::string>& args);
    std::string keys2(const std::vector<std::string>& args);
    std::string keyMap(const std::vector<std::string>& args);
    std::string colours(const std::vector<std::string>& args);
    std::string macros(const std::vector<std::string>& args);
    std::string session(const std::vector<std::string>& args);
    std::string lightControl(const std::vector<std::string>& args);
    std::string reset(const std::vector<std::string>& args);
    std::string streamReply(const std::vector<std::string>& args);

    KeyboardFirmware m_firmware;
    StreamRecorder m_stream;
    std::map<LinkPath, KeyboardDevice*> m_devices;
    bool m_cableListed = true; // false from "plug keyboard cable noids" to the next plug by cable
};

} // namespace tivrel::sim
