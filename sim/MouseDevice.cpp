#include "MouseDevice.h"

#include "MouseModel.h"
#include "ReportDescriptors.h"

namespace tivrel::sim {

MouseDevice::MouseDevice(MouseModel& model, LinkPath path)
    : PacketDevice(model.exchange(), kConfigInterface), m_model(model), m_path(path) {}

UsbIdentity MouseDevice::identity() const {
    UsbIdentity identity;
    identity.vendorId = mouse::kVendorId;
    identity.manufacturer = "KAVRO";
    if (m_path == LinkPath::Cable) {
        identity.productId = mouse::kCableProductId;
        identity.release = mouse::kCableRelease;
        identity.product = "Dorezed A-20D Ivida";
    } else {
        identity.productId = mouse::kReceiverProductId;
        identity.release = mouse::kReceiverRelease;
        identity.product = "Dorezed A-20D Ivida 2.4G Receiver";
    }
    return identity;
}

std::vector<HidInterfaceInfo> MouseDevice::interfaces() const {
    HidInterfaceInfo boot;
    boot.number = kBootInterface;
    boot.subClass = 1;
    boot.protocol = 2;
    boot.reportDescriptor = bootMouseDescriptor();
    HidInterfaceInfo config;
    config.number = kConfigInterface;
    config.reportDescriptor = configInterfaceDescriptor();
    return {boot, config};
}

void MouseDevice::onAttach(SimPort& port) {
    PacketDevice::onAttach(port);
    m_model.attach(m_path, this);
}

void MouseDevice::onDetach() {
    m_model.detach(m_path, this);
    PacketDevice::onDetach();
}

bool MouseDevice::sendEvent(std::uint16_t code) {
    return sendInput(kConfigInterface, {kReportConsumer, static_cast<std::uint8_t>(code & 0xFF),
                                        static_cast<std::uint8_t>(code >> 8)});
}

Packet MouseDevice::answer(const Packet& request) {
    return m_model.firmware().answer(request, m_path);
}

} // namespace tivrel::sim
