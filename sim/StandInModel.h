// Stand-ins for the families whose protocol the simulator does not model yet
// (none at present): each presents a USB identity with made-up ids
// and the family's HID interfaces, so that the program finds it, and leaves
// every output report unanswered. Their ids are listed in ROOT/DeviceIds.json.
#pragma once

#include "SimModel.h"

namespace tivrel::sim {

// One way a stand-in reaches the computer.
struct StandInPath {
    std::string path;   // "cable"
    std::string device; // the catalogue's name of what it presents, e.g. "headset"
    UsbIdentity identity;
    std::vector<HidInterfaceInfo> interfaces;
};

class StandInModel : public SimModel {
public:
    StandInModel(std::string name, std::vector<StandInPath> paths);

    std::string name() const override { return m_name; }
    std::vector<std::string> paths() const override;
    std::unique_ptr<SimDevice> makeDevice(const std::string& path) override;
    std::optional<std::string> command(const std::string&,
                                       const std::vector<std::string>&) override {
        return std::nullopt;
    }
    std::vector<std::string> commandHelp() const override { return {}; }
    std::vector<ListedIds> listedIds() const override;

private:
    std::string m_name;
    std::vector<StandInPath> m_paths;
};

// The built-in stand-ins: none at present.
std::vector<std::unique_ptr<SimModel>> makeStandInModels();

} // namespace tivrel::sim
