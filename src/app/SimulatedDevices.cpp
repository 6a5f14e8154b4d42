#include "app/SimulatedDevices.h"

#include "device/HidDevice.h"
#include "sim/Simulator.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString FolderTemplate() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/tivrel-sim-XXXXXX");
}

} // namespace

SimulatedDevices::SimulatedDevices() : m_folder(FolderTemplate()) {}

SimulatedDevices::~SimulatedDevices() {
    if (m_sim)
        m_sim->stop();
    HidDevice::SetDeviceRoot(QString());
}

bool SimulatedDevices::Start(QString* error) {
    if (!m_folder.isValid()) {
        if (error)
            *error = QStringLiteral("cannot create a folder for the simulated devices");
        return false;
    }
    m_sim = std::make_unique<tivrel::sim::Simulator>();
    std::string why;
    if (!m_sim->start(m_folder.path().toStdString(), &why)) {
        if (error)
            *error = QString::fromStdString(why);
        m_sim.reset();
        return false;
    }
    for (const char* line :
         {"plug mouse cable", "plug pad cable", "plug keyboard cable", "plug headset cable"}) {
        const std::string reply = m_sim->command(line);
        if (reply != "ok") {
            if (error)
                *error = QString::fromStdString(reply);
            return false;
        }
    }
    HidDevice::SetDeviceRoot(m_folder.path());
    qputenv("TIVREL_DEVICE_ROOT", m_folder.path().toLocal8Bit());
    return true;
}

QString SimulatedDevices::Root() const {
    return m_folder.path();
}
