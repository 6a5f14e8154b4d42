// The computer's own keyboards and mice, as the kernel's event nodes, for the
// program's system-wide recording. Each is a FIFO in the node's place (no ioctl
// works on it; the program decides what a node is from sysfs) with its sysfs
// entries laid out as the kernel lays out a virtual input device:
//   sys/devices/virtual/input/inputM/   name, phys, uniq, properties, uevent, id/,
//                                       capabilities/{ev,key,rel,abs,msc,led,snd,ff,sw}
//   sys/devices/virtual/input/inputM/eventN/   dev, uevent, device -> ../../inputM
//   sys/class/input/inputM -> ../../devices/virtual/input/inputM
//   sys/class/input/eventN -> ../../devices/virtual/input/inputM/eventN
//   dev/input/eventN                    the FIFO
// The simulator holds every FIFO open for reading and writing itself, so that
// events can be written while nobody reads (the program drops what waited
// when it opens a node). Simulator thread only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tivrel::sim {

class InputNodes {
public:
    InputNodes() = default;
    ~InputNodes();
    InputNodes(const InputNodes&) = delete;
    InputNodes& operator=(const InputNodes&) = delete;

    // Clears what a run that did not end cleanly left under root.
    bool open(const std::filesystem::path& root, std::string* error);
    // Unplugs everything and removes the folders that are empty again.
    void close();

    // "plug input keyboard|mouse": the node's name ("event3") or an error reply.
    std::string plug(const std::vector<std::string>& args);
    // "unplug input eventN".
    std::string unplug(const std::vector<std::string>& args);
    // "input key CODE down|up", "input button left|right|middle|back|forward down|up".
    std::string command(const std::vector<std::string>& args);
    // "input keyboard event3" for each plugged node, in plug order.
    std::vector<std::string> listEntries() const;
    static std::vector<std::string> commandHelp();

private:
    struct Node {
        std::string kind; // keyboard or mouse
        int eventNumber = -1;
        int inputNumber = -1;
        int fd = -1;
    };

    std::filesystem::path nodePath(int eventNumber) const;
    std::filesystem::path deviceDir(int inputNumber) const;
    int lowestFreeEvent() const;
    bool addEntries(const Node& node, std::string* error) const;
    void removeNode(Node& node);
    std::string send(const std::string& kind, unsigned code, int value);

    std::filesystem::path m_root;
    std::vector<Node> m_nodes;
    int m_lastInput = -1; // input device numbers grow for the whole run, as in the kernel
};

} // namespace tivrel::sim
