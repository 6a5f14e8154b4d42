#pragma once

// `tivrel --simulate`: the device simulator runs inside the program on a private
// folder with the mouse, the keyboard and the mouse pad plugged by cable, and the HID layer reads
// that folder. Its control socket ("<folder>/control") takes the same commands as tivrel-devsim.
// Started before the main window, so that the window's catalogue reads the
// simulator's "<folder>/DeviceIds.json" (the ids of its devices).

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tivrel::sim {
class Simulator;
}

class SimulatedDevices {
public:
    SimulatedDevices();
    ~SimulatedDevices();
    SimulatedDevices(const SimulatedDevices&) = delete;
    SimulatedDevices& operator=(const SimulatedDevices&) = delete;

    // Starts the simulator and points the HID layer at it; false with a reason on failure.
    bool Start(QString* error = nullptr);
    QString Root() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<tivrel::sim::Simulator> m_sim;
};
