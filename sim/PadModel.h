// The simulated mouse pad: one firmware by cable, with the control commands
// that inspect and drive it. Its ids are not the catalogue's, so it lists them.
#pragma once

#include "PadFirmware.h"
#include "SimModel.h"

namespace tivrel::sim {

class PadDevice;

class PadModel : public SimModel {
public:
    std::string name() const override { return "pad"; }
    std::vector<std::string> paths() const override { return {"cable"}; }
    std::unique_ptr<SimDevice> makeDevice(const std::string& path) override;
    std::optional<std::string> command(const std::string& verb,
                                       const std::vector<std::string>& args) override;
    std::vector<std::string> commandHelp() const override;
    std::vector<ListedIds> listedIds() const override;

    PadFirmware& firmware() { return m_firmware; }
    void attach(PadDevice* device);
    void detach(PadDevice* device);

protected:
    // The pad's own commands, for a model that carries its firmware too.
    std::optional<std::string> padCommand(const std::string& verb,
                                          const std::vector<std::string>& args);

private:
    std::string event(const std::vector<std::string>& args);
    std::string status(const std::vector<std::string>& args);
    std::string info(const std::vector<std::string>& args);
    std::string read(const std::vector<std::string>& args);
    std::string write(const std::vector<std::string>& args);
    std::string reset(const std::vector<std::string>& args);

    PadFirmware m_firmware;
    PadDevice* m_device = nullptr;
};

} // namespace tivrel::sim
