#include "StandInModel.h"

#include "ReportDescriptors.h"

#include <algorithm>

namespace tivrel::sim {

namespace {

// pid.codes keeps product ids 0x0001-0x0010 of vendor 0x1209 for testing; no
// product of the maker carries them. 0x0001-0x0003 were the keyboard's and the
// mouse pad's before they got firmware models; they stay unused.
constexpr std::uint16_t kTestVendor = 0x1209;
constexpr std::uint16_t kHeadset = 0x0004;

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

UsbIdentity identity(std::uint16_t productId, const std::string& product) {
    UsbIdentity id;
    id.vendorId = kTestVendor;
    id.productId = productId;
    id.release = 0x0100;
    id.manufacturer = "Tivrel simulator";
    id.product = product;
    return id;
}

HidInterfaceInfo hidInterface(int number, const std::vector<std::uint8_t>& descriptor,
                              int protocol = 0) {
    HidInterfaceInfo info;
    info.number = number;
    info.subClass = protocol != 0 ? 1 : 0;
    info.protocol = protocol;
    info.reportDescriptor = descriptor;
    return info;
}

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
    std::vector<std::unique_ptr<SimModel>> models;
    models.push_back(std::make_unique<StandInModel>(
        "headset", std::vector<StandInPath>{{"cable",
                                             "headset",
                                             identity(kHeadset, "Simulated headset"),
                                             {hidInterface(3, headsetControlDescriptor())}}}));
    return models;
}

} // namespace tivrel::sim
