// The simulated wireless mouse: one firmware, reachable by cable and through
// its receiver, with the control commands that inspect and drive it.
#pragma once

#include "MouseFirmware.h"
#include "SimModel.h"

#include <map>

namespace tivrel::sim {

class MouseDevice;

class MouseModel : public SimModel {
public:
    std::string name() const override { return "mouse"; }
    std::vector<std::string> paths() const override { return {"cable", "receiver"}; }
    std::unique_ptr<SimDevice> makeDevice(const std::string& path) override;
    std::optional<std::string> command(const std::string& verb,
                                       const std::vector<std::string>& args) override;
    std::vector<std::string> commandHelp() const override;

    MouseFirmware& firmware() { return m_firmware; }
    void attach(LinkPath path, MouseDevice* device);
    void detach(LinkPath path, MouseDevice* device);

private:
    std::string link(const std::vector<std::string>& args);
    std::string event(const std::vector<std::string>& args);
    std::string status(const std::vector<std::string>& args);
    std::string info(const std::vector<std::string>& args);
    std::string read(const std::vector<std::string>& args);
    std::string write(const std::vector<std::string>& args);
    std::string keys(const std::vector<std::string>& args);
    std::string macros(const std::vector<std::string>& args);
    std::string fireKeys(const std::vector<std::string>& args);
    std::string reset(const std::vector<std::string>& args);

    MouseFirmware m_firmware;
    std::map<LinkPath, MouseDevice*> m_devices;
};

} // namespace tivrel::sim
