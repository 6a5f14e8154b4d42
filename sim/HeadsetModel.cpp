#include "HeadsetModel.h"

#include "CommandWords.h"
#include "PacketDevice.h"
#include "PadDevice.h"
#include "ReportDescriptors.h"

namespace tivrel::sim {

namespace {

// pid.codes' test range (vendor 0x1209); no product of the maker carries it.
constexpr std::uint16_t kVendorId = 0x1209;
constexpr std::uint16_t kProductId = 0x0004;
constexpr char kProduct[] = "Simulated headset";
constexpr std::uint8_t kLightReport = 0xFF;
constexpr int kHidInterface = 3;

class HeadsetDevice : public PadDevice {
public:
    explicit HeadsetDevice(HeadsetModel& model) : PadDevice(model, kHidInterface), m_model(model) {}

    UsbIdentity identity() const override {
        UsbIdentity id;
        id.vendorId = kVendorId;
        id.productId = kProductId;
        id.release = 0x0100;
        id.manufacturer = "Tivrel simulator";
        id.product = kProduct;
        return id;
    }
    std::vector<HidInterfaceInfo> interfaces() const override {
        HidInterfaceInfo hid;
        hid.number = kHidInterface;
        hid.reportDescriptor = headsetControlDescriptor();
        return {hid};
    }
    void onAttach(SimPort& port) override {
        PadDevice::onAttach(port);
        m_model.setPlugged(true);
    }
    void onDetach() override {
        m_model.setPlugged(false);
        PadDevice::onDetach();
    }
    void onOutputReport(int interfaceNumber, std::span<const std::uint8_t> report) override {
        if (interfaceNumber == kHidInterface && !report.empty() && report[0] == kLightReport) {
            m_model.takeLightReport(report);
            return;
        }
        PadDevice::onOutputReport(interfaceNumber, report);
    }

private:
    HeadsetModel& m_model;
};

// Register byte of a report: which channel, and whether lights 0-6 or 7-12.
struct Register {
    std::uint8_t code;
    int channel;
    int firstLight;
    int lights;
};
constexpr std::array<Register, 6> kRegisters = {{{0xAA, 0, 0, 7},
                                                 {0xAB, 1, 0, 7},
                                                 {0xAC, 2, 0, 7},
                                                 {0xAD, 0, 7, 6},
                                                 {0xAE, 1, 7, 6},
                                                 {0xAF, 2, 7, 6}}};
constexpr std::uint8_t kFirstGroup = 0x22;

} // namespace

std::unique_ptr<SimDevice> HeadsetModel::makeDevice(const std::string& path) {
    if (path != "cable")
        return nullptr;
    return std::make_unique<HeadsetDevice>(*this);
}

std::vector<ListedIds> HeadsetModel::listedIds() const {
    return {{"headset", kVendorId, kProductId, kProduct}};
}

void HeadsetModel::takeLightReport(std::span<const std::uint8_t> report) {
    ++exchange().counts.reports;
    ++m_reportCount;
    m_reports.emplace_back(report.begin(), report.end());
    if (m_reports.size() > kReportsPerFrame)
        m_reports.erase(m_reports.begin());
    if (report.size() != kLightReportSize || report[1] != kFirstGroup)
        return;
    for (const Register& r : kRegisters) {
        if (r.code != report[2])
            continue;
        for (int i = 0; i < r.lights; ++i)
            m_lights[static_cast<std::size_t>(r.firstLight + i)]
                    [static_cast<std::size_t>(r.channel)] = report[static_cast<std::size_t>(4 + i)];
    }
}

std::optional<std::string> HeadsetModel::command(const std::string& verb,
                                                 const std::vector<std::string>& args) {
    if (verb == "audio")
        return m_audio.command(args);
    if (verb == "lights")
        return lights(args);
    if (verb == "reset") {
        m_audio.reset();
        m_reports.clear();
        m_lights = {};
        m_reportCount = 0;
    }
    if (verb == "event")
        return std::nullopt; // the headset has no event collection
    return padCommand(verb, args);
}

std::vector<std::string> HeadsetModel::commandHelp() const {
    return {
        "lights headset",
        "audio headset devices [PLAYBACK RECORDING]",
        "audio headset get|unset NAME",
        "audio headset set NAME VALUE",
        "audio headset writes [clear]",
        "audio headset fail NAME read|write|none",
        "audio headset init [fail|ok]",
        "audio headset features TEXT",
        "audio headset read FLOW:INDEX NAME",
        "audio headset write FLOW:INDEX NAME VALUE [SECOND]",
        "status headset",
        "info headset",
        "read headset ADDR LEN",
        "write headset ADDR HEX",
        "reset headset",
    };
}

// "COLOURS REPORTS COUNT": the 13 lights as rrggbb joined by commas, the last
// twelve reports as hex joined by commas, and how many reports came in all.
std::string HeadsetModel::lights(const std::vector<std::string>& args) {
    if (!args.empty())
        return errorReply("no arguments expected");
    if (m_reports.empty())
        return "none";
    std::string colours;
    for (const auto& rgb : m_lights)
        colours += (colours.empty() ? "" : ",") + toHex(rgb);
    std::string reports;
    for (const auto& r : m_reports)
        reports += (reports.empty() ? "" : ",") + toHex(r);
    return colours + " " + reports + " " + std::to_string(m_reportCount);
}

} // namespace tivrel::sim
