#pragma once

// The headset's audio library, loaded once for the program: SDK/libosConfLib.so
// beside the program, or SDK/libosConfLib-sim.so when the devices are the
// simulator's. A library that lacks any of its eleven entry points counts as not
// loaded. Calls are safe from the device worker: the libraries keep their own locks.

#include "osConfLib.h"

#include <QString>

#include <array>
#include <atomic>
#include <optional>
#include <string>

class AudioLibrary {
public:
    static constexpr int kMaxDevices = 16;

    // The program's library, loaded at the first call (from the device root then set).
    static AudioLibrary& Shared();
    // Where the libraries are looked for (tests; empty: the program's library folder).
    static void SetFolderOverride(const QString& folder);
    // Forgets the shared library, so that the next Shared() loads again (tests).
    static void UnloadShared();

    AudioLibrary() = default;
    ~AudioLibrary();
    AudioLibrary(const AudioLibrary&) = delete;
    AudioLibrary& operator=(const AudioLibrary&) = delete;

    // Loads path; false (and nothing loaded) when it cannot be opened or lacks a name.
    bool Load(const QString& path);
    bool IsLoaded() const { return m_handle != nullptr; }
    QString Path() const { return m_path; }

    // Points the simulated library at a simulator root; the real one has no such call.
    void SetSimulatorRoot(const QString& root);

    bool Init();
    // ConfLibInit once for the program: true once it succeeded; *failed when this
    // call tried and failed.
    bool EnsureStarted(bool* failed);
    void CreateDeviceList();
    // The count of a flow's devices; a failed call or a count outside 0-16 gives 0.
    int DeviceCount(int flow);
    std::optional<OsConfDevice> Device(int flow, int index);
    // The value as text; nullopt when the read failed.
    std::optional<std::string> Read(const OsConfDevice& device, const char* name,
                                    std::optional<int> second = std::nullopt);
    bool WriteInt(const OsConfDevice& device, const char* name, int value,
                  std::optional<int> second = std::nullopt);
    bool WriteFloat(const OsConfDevice& device, const char* name, float value,
                    std::optional<int> second = std::nullopt);
    // A write whose second argument is a record of three values (surround).
    bool WriteWithRecord(const OsConfDevice& device, const char* name, int value,
                         const std::array<int, 3>& record);

private:
    struct Api;
    bool Write(const OsConfDevice& device, const char* name, const void* value, std::size_t size,
               const void* second, std::size_t secondSize);

    std::atomic<bool> m_started{false};
    void* m_handle = nullptr;
    QString m_path;
    Api* m_api = nullptr;
};
