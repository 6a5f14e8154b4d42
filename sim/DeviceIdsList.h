// The simulator's own device ids file: ROOT/DeviceIds.json names, in the
// program's device ids format, the made-up ids of the simulated devices that the
// program's catalogue has no ids for, so that a program whose device root is
// this root finds them (and no program reading "/" ever sees them).
#pragma once

#include "SimModel.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tivrel::sim {

inline constexpr const char* kDeviceIdsFileName = "DeviceIds.json";

// {"devices": [{"device": ..., "id": "vvvv:pppp", "name": ...}, ...]} and a line end.
std::string deviceIdsJson(const std::vector<ListedIds>& ids);

// Writes ROOT/DeviceIds.json whole; false with a reason when it cannot.
bool writeDeviceIdsList(const std::filesystem::path& root, const std::vector<ListedIds>& ids,
                        std::string* error);
void removeDeviceIdsList(const std::filesystem::path& root);

} // namespace tivrel::sim
