#include "StandInModel.h"

#include "ReportDescriptors.h"

#include <algorithm>

namespace tivrel::sim {

namespace {

class StandInDevice : public SimDevice {
public:
    explicit StandInDevice(const StandInPath& path) : m_path(path) {}

    UsbIdentity identity() const override { return m_path.identity; }
    std::vector<HidInterfaceInfo> interfaces() const override { return m_path.interfaces; }
    void onAttach(SimPort&) override {}
    void onDetach() override {}
    void onOutputReport(int, std::span<const std::uint8_t>) override {}

private:
    StandInPath m_path;
};

} // namespace

StandInModel::StandInModel(std::string name, std::vector<StandInPath> paths)
    : m_name(std::move(name)), m_paths(std::move(paths)) {}

std::vector<std::string> StandInModel::paths() const {
    std::vector<std::string> names;
    for (const StandInPath& p : m_paths)
        names.push_back(p.path);
    return names;
}

std::unique_ptr<SimDevice> StandInModel::makeDevice(const std::string& path) {
    const auto it = std::find_if(m_paths.begin(), m_paths.end(),
                                 [&](const StandInPath& p) { return p.path == path; });
    if (it == m_paths.end())
        return nullptr;
    return std::make_unique<StandInDevice>(*it);
}

std::vector<ListedIds> StandInModel::listedIds() const {
    std::vector<ListedIds> ids;
    for (const StandInPath& p : m_paths)
        ids.push_back({p.device, p.identity.vendorId, p.identity.productId, p.identity.product});
    return ids;
}

std::vector<std::unique_ptr<SimModel>> makeStandInModels() {
    // Every family has its firmware model now; a new family starts here.
    return {};
}

} // namespace tivrel::sim
