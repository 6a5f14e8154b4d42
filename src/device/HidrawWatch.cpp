/*
 * Watches the <root>/dev folder with a non-blocking inotify descriptor. watch() replaces any
 * earlier watch, and fd() lets the caller poll for readiness. takeChanges() then drains every
 * queued event and reduces them to one flag. When the folder itself goes away, takeChanges()
 * closes the watch, so the caller must call watch() again.
 */
#include "device/HidrawWatch.h"

#include "device/HidrawSysfs.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tivrel {

namespace {

// Created, removed and renamed nodes; IN_ATTRIB because udev grants access to a
// new node a moment after it appears. Reads and writes on the nodes are not asked for.
constexpr std::uint32_t kNodeEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
// These bits end the watch. IN_IGNORED arrives once the kernel has dropped the watch for any
// reason.
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// length is the event's name field length, padding included, and is 0 for events without a name.
// The match is on the prefix only, so any name beginning with "hidraw" counts.
bool isHidrawName(const char* name, std::uint32_t length) {
    constexpr char kPrefix[] = "hidraw";
    constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
    return length >= kPrefixLength && std::strncmp(name, kPrefix, kPrefixLength) == 0;
}

} // namespace

HidrawWatch::~HidrawWatch() {
    close();
}

bool HidrawWatch::watch(const QString& root) {
    close();
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    const QString folder = HidrawSysfs::NodePath(root, QString());
    const QByteArray local = folder.toLocal8Bit();
    // IN_ONLYDIR makes the call fail when the path is not a folder. The descriptor is closed on
    // that path so that it does not leak.
    if (::inotify_add_watch(fd, local.constData(), kNodeEvents | kFolderGone | IN_ONLYDIR) < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_root = root;
    return true;
}

void HidrawWatch::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_root.clear();
}

bool HidrawWatch::takeChanges() {
    if (m_fd < 0)
        return false;
    bool changed = false;
    bool gone = false;
    // The alignment lets the buffer hold inotify_event records as the kernel writes them.
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // EAGAIN: nothing more for now
        // Each record is a fixed header followed by event.len name bytes, so the next record
        // starts at sizeof(inotify_event) + len. The header is copied out with memcpy rather than
        // read in place.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof(event));
            const char* name = buffer.data() + at + sizeof(inotify_event);
            if (event.mask & IN_Q_OVERFLOW)
                changed = true;
            if (event.mask & kFolderGone)
                gone = true;
            if ((event.mask & kNodeEvents) && isHidrawName(name, event.len))
                changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    // Closing only after the whole queue is drained keeps the loop from reading a closed
    // descriptor.
    if (gone)
        close();
    return changed || gone;
}

} // namespace tivrel
