#include "uikit/EvdevInput.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(input_event) == 24 || sizeof(input_event) == 16,
              "struct input_event as the kernel writes it");

struct EvdevInput::Node {
    QString path;
    int fd = -1;
    bool fifo = false;
    unsigned kinds = 0;
    QSocketNotifier* notifier = nullptr;
    QByteArray pending; // the start of a record a read split
};

namespace {

// Reads at most this much per read() and drains at most this many reads on open, so
// that a node that never stops talking cannot hold the window's thread.
constexpr int kReadRecords = 64;
constexpr int kDrainReads = 256;

// A sysfs bitmap: hex words of the kernel's long, most significant first.
std::vector<unsigned long> ReadBitmap(const QString& path) {
    QFile file(path);
    std::vector<unsigned long> words;
    if (!file.open(QIODevice::ReadOnly))
        return words;
    const QString text = QString::fromLatin1(file.read(4096));
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong value = word.toULongLong(&ok, 16);
        if (!ok)
            return {};
        words.push_back(static_cast<unsigned long>(value));
    }
    std::reverse(words.begin(), words.end());
    return words;
}

bool HasBit(const std::vector<unsigned long>& words, unsigned bit) {
    constexpr unsigned kWordBits = sizeof(unsigned long) * CHAR_BIT;
    const std::size_t index = bit / kWordBits;
    return index < words.size() && ((words[index] >> (bit % kWordBits)) & 1UL) != 0;
}

int OpenNode(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Drops what waits on a node just opened: events from before the capture began.
void Drain(int fd) {
    char buffer[kReadRecords * sizeof(input_event)];
    for (int i = 0; i < kDrainReads; ++i) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
    }
}

} // namespace

EvdevInput::EvdevInput(Sink sink, QObject* parent) : QObject(parent), m_sink(std::move(sink)) {}

EvdevInput::~EvdevInput() {
    Close();
}

QString EvdevInput::DeviceRoot() {
    QString root = qEnvironmentVariable("TIVREL_DEVICE_ROOT");
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

unsigned EvdevInput::NodeKinds(const QString& root, int eventNumber) {
    const QString caps = QStringLiteral("%1/sys/class/input/event%2/device/capabilities/")
                             .arg(root)
                             .arg(eventNumber);
    const std::vector<unsigned long> ev = ReadBitmap(caps + QStringLiteral("ev"));
    if (!HasBit(ev, EV_KEY))
        return 0;
    const std::vector<unsigned long> keys = ReadBitmap(caps + QStringLiteral("key"));
    unsigned kinds = 0;
    bool keyboard = true;
    for (unsigned code = KEY_ESC; code <= KEY_S; ++code)
        keyboard = keyboard && HasBit(keys, code);
    if (keyboard)
        kinds |= kKeyboard;
    if (HasBit(keys, BTN_LEFT))
        kinds |= kMouse;
    return kinds;
}

int EvdevInput::Open(unsigned kinds) {
    Close();
    const QString root = DeviceRoot();
    const QDir dir(root + QStringLiteral("/dev/input"));
    static const QRegularExpression kEventName(QStringLiteral("^event(\\d+)$"));
    std::vector<int> numbers;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::System)) {
        const QRegularExpressionMatch match = kEventName.match(name);
        if (match.hasMatch())
            numbers.push_back(match.captured(1).toInt());
    }
    std::sort(numbers.begin(), numbers.end());
    for (const int number : numbers) {
        const unsigned nodeKinds = NodeKinds(root, number) & kinds;
        if (nodeKinds == 0)
            continue;
        auto node = std::make_unique<Node>();
        node->path = dir.filePath(QStringLiteral("event%1").arg(number));
        node->kinds = nodeKinds;
        node->fd = OpenNode(node->path);
        if (node->fd < 0)
            continue; // no access, or gone: the others may still do
        struct stat info {};
        node->fifo = ::fstat(node->fd, &info) == 0 && S_ISFIFO(info.st_mode);
        Drain(node->fd);
        Watch(node.get());
        m_nodes.push_back(std::move(node));
    }
    return OpenCount();
}

void EvdevInput::Close() {
    ++m_generation;
    while (!m_nodes.empty())
        CloseNode(m_nodes.back().get());
}

unsigned EvdevInput::OpenKinds() const {
    unsigned kinds = 0;
    for (const auto& node : m_nodes)
        kinds |= node->kinds;
    return kinds;
}

void EvdevInput::Watch(Node* node) {
    node->notifier = new QSocketNotifier(node->fd, QSocketNotifier::Read, this);
    connect(node->notifier, &QSocketNotifier::activated, this, [this, node] { ReadNode(node); });
}

void EvdevInput::CloseNode(Node* node) {
    ++m_generation;
    if (node->notifier) {
        // The node may be closed from inside its own notification.
        node->notifier->setEnabled(false);
        node->notifier->deleteLater();
    }
    if (node->fd >= 0)
        ::close(node->fd);
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                                 [node](const auto& entry) { return entry.get() == node; });
    if (it != m_nodes.end())
        m_nodes.erase(it);
}

bool EvdevInput::Reopen(Node* node) {
    // A FIFO whose writers all went away reads as at its end, and would wake the
    // reader for ever; a fresh open waits quietly for the next writer.
    node->notifier->setEnabled(false);
    node->notifier->deleteLater();
    node->notifier = nullptr;
    ::close(node->fd);
    node->pending.clear();
    node->fd = OpenNode(node->path);
    if (node->fd < 0)
        return false;
    Watch(node);
    return true;
}

void EvdevInput::ReadNode(Node* node) {
    const quint64 generation = m_generation;
    char buffer[kReadRecords * sizeof(input_event)];
    for (;;) {
        const ssize_t n = ::read(node->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n == 0 && node->fifo) {
            if (!Reopen(node))
                CloseNode(node);
            return;
        }
        if (n <= 0) {
            // ENODEV: the device was unplugged.
            CloseNode(node);
            return;
        }
        node->pending.append(buffer, static_cast<qsizetype>(n));
        const qsizetype whole = node->pending.size() / qsizetype(sizeof(input_event));
        const QByteArray records = node->pending.left(whole * qsizetype(sizeof(input_event)));
        node->pending.remove(0, records.size());
        for (qsizetype i = 0; i < whole; ++i) {
            input_event raw{};
            std::memcpy(&raw, records.constData() + i * qsizetype(sizeof raw), sizeof raw);
            Event event;
            event.type = raw.type;
            event.code = raw.code;
            event.value = raw.value;
            event.sec = static_cast<qint64>(raw.input_event_sec);
            event.usec = static_cast<qint64>(raw.input_event_usec);
            m_sink(event);
            if (generation != m_generation)
                return; // the sink closed or reopened the nodes
        }
    }
}
