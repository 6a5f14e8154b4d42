// The device simulator: a private device tree under a root folder with
// simulated HID nodes, driven by text commands (see sim/README.md).
//
//   tivrel::sim::Simulator sim;
//   sim.start("/tmp/tivrel-sim");        // creates sys/, dev/, DeviceIds.json, the control socket
//   sim.command("plug mouse cable");     // -> "ok"
//   ... point TIVREL_DEVICE_ROOT at the root ...
//   sim.stop();                          // unplugs everything, removes the tree
//
// command() may be called from any thread; every reply is one line without
// the newline. The simulator stops itself in its destructor.
#pragma once

#include "SimModel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tivrel::sim {

class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Registers another device family before start(); the mouse, the pad, the
    // keyboard and the headset's stand-in are built in.
    void addModel(std::unique_ptr<SimModel> model);

    bool start(const std::filesystem::path& root, std::string* error = nullptr);
    std::string command(const std::string& line);
    void stop();
    bool running() const;
    std::filesystem::path root() const;
    std::filesystem::path controlPath() const;

    // Where "log MODEL on" writes its exchange lines (standard error by default).
    void setLogSink(LogSink sink);
    // Called on the simulator's thread when a "quit" command arrives; it must
    // not call stop() itself, only tell the owner to.
    void setQuitHandler(std::function<void()> handler);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tivrel::sim
