// Small helpers for the unix sockets of the simulated nodes and the control line.
#pragma once

#include <string>

namespace tivrel::sim {

// A non-blocking listening socket bound to `path` (an old socket file there is
// replaced). Returns -1 and a reason on failure.
int listenUnixSocket(const std::string& path, int type, std::string* error);

// The next waiting client of a listening socket, non-blocking; -1 when none waits.
int acceptUnixClient(int listenFd);

// A blocking client connection, or -1.
int connectUnixSocket(const std::string& path, int type);

} // namespace tivrel::sim
