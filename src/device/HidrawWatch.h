#pragma once

// Tells whether hidraw nodes appeared, vanished or changed their permissions in
// <root>/dev since the last look, so that the scanner lists the HID interfaces
// only when something changed. /dev is devtmpfs and reports such changes through
// inotify; sysfs does not, so the node folder is the one to watch.

#include <QString>

namespace tivrel {

class HidrawWatch {
public:
    HidrawWatch() = default;
    ~HidrawWatch();
    HidrawWatch(const HidrawWatch&) = delete;
    HidrawWatch& operator=(const HidrawWatch&) = delete;

    // Starts watching <root>/dev (closing an earlier watch); false when it cannot,
    // for instance when the folder is missing or inotify is unavailable.
    bool watch(const QString& root);
    void close();
    bool isActive() const { return m_fd >= 0; }
    // Readable when changes wait to be taken; -1 while not watching.
    int fd() const { return m_fd; }
    // The root given to the last successful watch().
    const QString& root() const { return m_root; }

    // Reads what arrived, without blocking. True when a hidraw node changed, when
    // changes were lost (queue overflow) or when the watch ended because the
    // folder went away; in the last case the watch is closed (isActive() false).
    bool takeChanges();

private:
    int m_fd = -1;
    QString m_root;
};

} // namespace tivrel
