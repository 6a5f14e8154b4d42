/*
 * Loads the headset's configuration library at run time and calls it through a table of function
 * pointers found by name. Shared creates one instance under a mutex on its first call. It picks
 * the simulated library when the device root is set and is not "/", and looks in the override
 * folder or the program's library folder. Load takes a library only when every required entry
 * point resolves. Each wrapper returns nullopt, false or 0 when nothing is loaded. Read and Write
 * copy values into fixed buffers and pass the property name as NUL-terminated OsConfChar text.
 * SetFolderOverride only matters before the first Shared or after UnloadShared.
 */
#include "headset/AudioLibrary.h"

#include "device/HidDevice.h"
#include "platform/DebugLog.h"
#include "platform/ProgramFolders.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr char kRealLibrary[] = "libosConfLib.so";
constexpr char kSimLibrary[] = "libosConfLib-sim.so";

// These three globals are read and written only while g_sharedMutex is held.
std::mutex g_sharedMutex;
std::unique_ptr<AudioLibrary> g_shared;
QString g_folderOverride;

// Each byte is widened to one code unit and a 0 is added: "Gain" gives G, a, i, n, 0. Bytes above
// 127 become units 128 to 255.
std::vector<OsConfChar> Utf16(const char* name) {
    std::vector<OsConfChar> text;
    for (const char* c = name; *c; ++c)
        text.push_back(static_cast<OsConfChar>(static_cast<unsigned char>(*c)));
    text.push_back(0);
    return text;
}

// The pointer is written only when the name is found, so a failed lookup leaves the nullptr
// default.
template <typename F> bool Resolve(void* handle, const char* name, F* function) {
    void* symbol = dlsym(handle, name);
    if (!symbol)
        return false;
    *function = reinterpret_cast<F>(symbol);
    return true;
}

} // namespace

// Each pointer type comes from the header's declaration through decltype, so the casts in Resolve
// use the declared signatures.
struct AudioLibrary::Api {
    decltype(&::ConfLibInit) init = nullptr;
    decltype(&::ConfLibUnInit) uninit = nullptr;
    decltype(&::CreateDeviceList) createDeviceList = nullptr;
    decltype(&::GetDeviceCount) deviceCount = nullptr;
    decltype(&::GetDeviceById) deviceById = nullptr;
    decltype(&::PropertyControl) propertyControl = nullptr;
    decltype(&::RegisterCallbackFunction) registerCallback = nullptr;
    decltype(&::ShowAsioPanel) showAsioPanel = nullptr;
    decltype(&::PlayTestSound) playTestSound = nullptr;
    decltype(&::StopTestSound) stopTestSound = nullptr;
    decltype(&::CloseTestSound) closeTestSound = nullptr;
    decltype(&::OsConfSimSetRoot) setRoot = nullptr; // the simulated library only
};

AudioLibrary& AudioLibrary::Shared() {
    // The lock is held through the whole load, so simultaneous first calls load the library only
    // once.
    const std::lock_guard lock(g_sharedMutex);
    if (!g_shared) {
        g_shared = std::make_unique<AudioLibrary>();
        const QString root = HidDevice::DeviceRoot();
        // "/tmp/sim" chooses the simulated library, while an empty root or "/" chooses the real
        // one.
        const bool simulated = !root.isEmpty() && QDir(root) != QDir(QStringLiteral("/"));
        const QString folder =
            g_folderOverride.isEmpty() ? tivrel::Folders().libraries : g_folderOverride;
        const QString path =
            QDir(folder).absoluteFilePath(QLatin1String(simulated ? kSimLibrary : kRealLibrary));
        // A failed load still keeps the instance. Its wrappers then give empty results, and
        // nothing retries until UnloadShared.
        if (!g_shared->Load(path))
            TIVREL_DEBUG(QStringLiteral("audio library %1 not loaded").arg(path));
    }
    return *g_shared;
}

void AudioLibrary::SetFolderOverride(const QString& folder) {
    const std::lock_guard lock(g_sharedMutex);
    g_folderOverride = folder;
}

void AudioLibrary::UnloadShared() {
    const std::lock_guard lock(g_sharedMutex);
    // Destroys the instance, so references returned by earlier Shared calls must not be used
    // afterwards.
    g_shared.reset();
}

AudioLibrary::~AudioLibrary() {
    // The library handle is closed before the pointer table is freed.
    if (m_handle)
        dlclose(m_handle);
    delete m_api;
}

bool AudioLibrary::Load(const QString& path) {
    // A second load is refused, and an absolute path makes dlopen open exactly that file instead
    // of searching.
    if (m_handle || !QDir::isAbsolutePath(path))
        return false;
    // RTLD_NOW resolves the library's own dependencies at open, so a missing one fails here.
    // RTLD_LOCAL keeps its symbols away from libraries loaded later.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    auto api = std::make_unique<Api>();
    // The && chain stops at the first name that is missing.
    const bool complete = Resolve(handle, "ConfLibInit", &api->init) &&
                          Resolve(handle, "ConfLibUnInit", &api->uninit) &&
                          Resolve(handle, "CreateDeviceList", &api->createDeviceList) &&
                          Resolve(handle, "GetDeviceCount", &api->deviceCount) &&
                          Resolve(handle, "GetDeviceById", &api->deviceById) &&
                          Resolve(handle, "PropertyControl", &api->propertyControl) &&
                          Resolve(handle, "RegisterCallbackFunction", &api->registerCallback) &&
                          Resolve(handle, "ShowAsioPanel", &api->showAsioPanel) &&
                          Resolve(handle, "PlayTestSound", &api->playTestSound) &&
                          Resolve(handle, "StopTestSound", &api->stopTestSound) &&
                          Resolve(handle, "CloseTestSound", &api->closeTestSound);
    if (!complete) {
        // A missing name would be a call through a null pointer later.
        TIVREL_DEBUG(QStringLiteral("audio library %1 lacks an entry point").arg(path));
        dlclose(handle);
        return false;
    }
    // This entry point is optional and its result is ignored, so setRoot stays null for the real
    // library.
    Resolve(handle, "OsConfSimSetRoot", &api->setRoot);
    // The members are set only after success, so a failed Load leaves the object empty and a later
    // Load can try again.
    m_handle = handle;
    m_api = api.release();
    m_path = path;
    return true;
}

void AudioLibrary::SetSimulatorRoot(const QString& root) {
    if (m_api && m_api->setRoot)
        m_api->setRoot(QFile::encodeName(root).constData());
}

bool AudioLibrary::Init() {
    // A return of 0 from the library means success.
    return m_api && m_api->init() == 0;
}

bool AudioLibrary::EnsureStarted(bool* failed) {
    *failed = false;
    // Once this is true, Init is not called again. A failed attempt leaves it false, so the next
    // call tries again.
    if (m_started)
        return true;
    m_started = Init();
    *failed = !m_started;
    return m_started;
}

void AudioLibrary::CreateDeviceList() {
    if (m_api)
        m_api->createDeviceList();
}

int AudioLibrary::DeviceCount(int flow) {
    int32_t count = 0;
    // A count of 20, a negative count or a nonzero status all give 0.
    if (!m_api || m_api->deviceCount(flow, &count) != 0 || count < 0 || count > kMaxDevices)
        return 0;
    return count;
}

std::optional<OsConfDevice> AudioLibrary::Device(int flow, int index) {
    // Zero-initialised, so a field the library leaves unset reads as zero.
    OsConfDevice device{};
    if (!m_api || m_api->deviceById(flow, index, &device) != 0)
        return std::nullopt;
    return device;
}

std::optional<std::string> AudioLibrary::Read(const OsConfDevice& device, const char* name,
                                              std::optional<int> second) {
    if (!m_api)
        return std::nullopt;
    std::array<char, OSCONF_VALUE_SIZE> value{};
    std::array<char, OSCONF_VALUE_SIZE> secondValue{};
    // When second is given, its int is placed at the start of a zeroed buffer and a pointer to
    // that buffer's pointer is passed. Without it, null is passed.
    const int32_t secondWord = second.value_or(0);
    std::memcpy(secondValue.data(), &secondWord, sizeof secondWord);
    void* valuePointer = value.data();
    void* secondPointer = secondValue.data();
    const std::vector<OsConfChar> text = Utf16(name);
    if (m_api->propertyControl(device, text.data(), &valuePointer,
                               second ? &secondPointer : nullptr, OSCONF_READ) != 0)
        return std::nullopt;
    // The library's text ends inside the buffer, whatever it wrote.
    value.back() = '\0';
    // The value buffer is read as NUL-ended text.
    return std::string(value.data());
}

bool AudioLibrary::Write(const OsConfDevice& device, const char* name, const void* value,
                         std::size_t size, const void* second, std::size_t secondSize) {
    if (!m_api)
        return false;
    // Both values are copied into zeroed buffers of OSCONF_VALUE_SIZE bytes, so size and
    // secondSize must not exceed that.
    std::array<char, OSCONF_VALUE_SIZE> valueBuffer{};
    std::array<char, OSCONF_VALUE_SIZE> secondBuffer{};
    std::memcpy(valueBuffer.data(), value, size);
    if (second)
        std::memcpy(secondBuffer.data(), second, secondSize);
    void* valuePointer = valueBuffer.data();
    void* secondPointer = secondBuffer.data();
    const std::vector<OsConfChar> text = Utf16(name);
    return m_api->propertyControl(device, text.data(), &valuePointer,
                                  second ? &secondPointer : nullptr, OSCONF_WRITE) == 0;
}

bool AudioLibrary::WriteInt(const OsConfDevice& device, const char* name, int value,
                            std::optional<int> second) {
    // Narrowed to int32_t, so the library receives four bytes. sizeof s is passed even when second
    // is absent, and the null pointer then means nothing is copied.
    const int32_t v = value;
    const int32_t s = second.value_or(0);
    return Write(device, name, &v, sizeof v, second ? &s : nullptr, sizeof s);
}

bool AudioLibrary::WriteFloat(const OsConfDevice& device, const char* name, float value,
                              std::optional<int> second) {
    const int32_t s = second.value_or(0);
    // The float's raw four bytes are passed unchanged.
    return Write(device, name, &value, sizeof value, second ? &s : nullptr, sizeof s);
}

bool AudioLibrary::WriteWithRecord(const OsConfDevice& device, const char* name, int value,
                                   const std::array<int, 3>& record) {
    // The three values are packed as 12 contiguous bytes and sent as the second argument.
    const std::array<int32_t, 3> words{record[0], record[1], record[2]};
    const int32_t v = value;
    return Write(device, name, &v, sizeof v, words.data(), sizeof words);
}
