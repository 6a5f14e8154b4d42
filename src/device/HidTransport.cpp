/*
 * Picks the transport by the node's file type: stat follows the path, a character device goes to
 * HidrawTransport, a socket to HidSocketTransport, and anything else fails with ENODEV.
 */
#include "device/HidTransport.h"

#include "device/HidSocketTransport.h"
#include "device/HidrawTransport.h"

#include <cerrno>
#include <sys/stat.h>

std::unique_ptr<HidTransport> HidTransport::open(const QString& node, bool readAccess,
                                                 bool writeAccess, int* error) {
    const QByteArray name = node.toLocal8Bit();
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        *error = errno;
        return nullptr;
    }
    if (S_ISCHR(st.st_mode))
        return HidrawTransport::open(name, readAccess, writeAccess, error);
    if (S_ISSOCK(st.st_mode))
        return HidSocketTransport::open(name, error);
    *error = ENODEV;
    return nullptr;
}
