#include "device/DeviceIds.h"

#include "device/HidDevice.h"
#include "platform/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <json/json.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace tivrel {

namespace {

// The name of a kind as a file writes it; the mouse's kinds only appear in warnings.
QString KindName(DeviceKind kind) {
    for (const DeviceIdTarget& target : kDeviceIdTargets) {
        if (target.kind == kind)
            return QString::fromLatin1(target.name);
    }
    if (kind == DEVICE_KIND_MOUSE)
        return QStringLiteral("mouse");
    if (kind == DEVICE_KIND_MOUSE_RECEIVER)
        return QStringLiteral("mouse-receiver");
    return QString::number(kind);
}

QString TargetList() {
    QStringList names;
    for (const DeviceIdTarget& target : kDeviceIdTargets)
        names.append(QString::fromLatin1(target.name));
    return names.join(QStringLiteral(", "));
}

const DeviceIdTarget* FindTarget(const std::string& name) {
    const auto it = std::find_if(kDeviceIdTargets.begin(), kDeviceIdTargets.end(),
                                 [&](const DeviceIdTarget& t) { return name == t.name; });
    return it == kDeviceIdTargets.end() ? nullptr : &*it;
}

QString IdText(WORD vendorId, WORD productId) {
    return QStringLiteral("%1:%2")
        .arg(vendorId, 4, 16, QLatin1Char('0'))
        .arg(productId, 4, 16, QLatin1Char('0'));
}

// "1234:abcd" as lsusb prints it (either case).
std::optional<std::pair<WORD, WORD>> ParseId(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(static_cast<WORD>(match.captured(1).toUInt(nullptr, 16)),
                          static_cast<WORD>(match.captured(2).toUInt(nullptr, 16)));
}

// Strict JSON: a file other tools also edit must mean the same to all of them.
bool ParseStrictJson(QByteArray bytes, Json::Value* root, QString* error) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        if (reader->parse(bytes.constData(), bytes.constData() + bytes.size(), root, &errors))
            return true;
    } catch (const std::exception& e) {
        errors = e.what(); // nesting beyond the reader's limit
    }
    *error = QString::fromStdString(errors).simplified();
    return false;
}

// A member of an object; null for a missing member or anything but an object.
const Json::Value& Member(const Json::Value& value, const char* key) {
    static const Json::Value null;
    if (!value.isObject())
        return null;
    const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : null;
}

QString Text(const Json::Value& value) {
    return value.isString() ? QString::fromStdString(value.asString()) : QString();
}

bool SameIds(const DeviceIdAssignment& a, const DeviceIdAssignment& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId;
}

} // namespace

// One entry of the file being read: what it gives, or why it is skipped.
struct DeviceIds::Entry {
    int number = 0; // 1-based, as the owner counts
    DeviceIdAssignment ids;
    QString skipped; // empty while the entry stands

    bool stands() const { return skipped.isEmpty(); }
    void skip(const QString& why) {
        if (stands())
            skipped = why;
    }
};

DeviceIds::DeviceIds(const DeviceCatalogData& base) : m_base(base) {}

void DeviceIds::read(const QString& path) {
    Json::Value root;
    if (!readDocument(path, &root))
        return;
    const Json::Value& devices = Member(root, "devices");
    if (!devices.isArray()) {
        skipFile(path, QStringLiteral("expected an object with a \"devices\" list"));
        return;
    }
    std::vector<Entry> entries;
    for (Json::ArrayIndex i = 0; i < devices.size(); ++i)
        entries.push_back(parseEntry(static_cast<int>(i) + 1, devices[i]));
    skipContradictions(entries);
    skipIdsTakenBefore(entries);
    take(path, entries);
}

bool DeviceIds::readDocument(const QString& path, Json::Value* root) {
    QFile file(path);
    if (!file.exists()) {
        TIVREL_DEBUG(QStringLiteral("device ids: no %1").arg(path));
        return false;
    }
    // Only a regular file of a sane size: a pipe or a device node in its place would
    // hold up the start, and a huge file is no list of devices.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxBytes) {
        skipFile(path, QStringLiteral("not a list of devices (no plain file, or over 1 MiB)"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        skipFile(path, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
        return false;
    }
    const QByteArray bytes = file.read(kMaxBytes + 1); // a file that grows meanwhile
    QString error;
    if (bytes.size() > kMaxBytes || !ParseStrictJson(bytes, root, &error)) {
        skipFile(path, QStringLiteral("not JSON (%1)").arg(error));
        return false;
    }
    return true;
}

void DeviceIds::skipFile(const QString& path, const QString& why) {
    m_warnings.append(QStringLiteral("%1: skipped: %2").arg(path, why));
}

void DeviceIds::take(const QString& path, std::vector<Entry>& entries) {
    for (Entry& entry : entries) {
        if (!entry.stands()) {
            m_warnings.append(QStringLiteral("%1: entry %2 skipped: %3")
                                  .arg(path, QString::number(entry.number), entry.skipped));
            continue;
        }
        entry.ids.file = path;
        TIVREL_DEBUG(QStringLiteral("device ids: %1 is %2 (%3) from %4")
                         .arg(KindName(entry.ids.kind),
                              IdText(entry.ids.vendorId, entry.ids.productId), entry.ids.name,
                              path));
        m_taken[entry.ids.kind] = entry.ids;
    }
}

DeviceIds::Entry DeviceIds::parseEntry(int number, const Json::Value& value) const {
    Entry entry;
    entry.number = number;
    QString why;
    if (const std::optional<DeviceIdAssignment> ids = readMembers(value, &why)) {
        entry.ids = *ids;
        why = refusal(*ids);
    }
    entry.skip(why);
    return entry;
}

std::optional<DeviceIdAssignment> DeviceIds::readMembers(const Json::Value& value,
                                                         QString* why) const {
    if (!value.isObject()) {
        *why = QStringLiteral("not an object");
        return std::nullopt;
    }
    const Json::Value& device = Member(value, "device");
    const Json::Value& id = Member(value, "id");
    const Json::Value& name = Member(value, "name");
    const DeviceIdTarget* target = device.isString() ? FindTarget(device.asString()) : nullptr;
    const std::optional<std::pair<WORD, WORD>> ids =
        id.isString() ? ParseId(Text(id)) : std::nullopt;
    if (!target)
        *why = QStringLiteral("\"device\" must be one of %1").arg(TargetList());
    else if (!canTake(target->kind))
        *why =
            QStringLiteral("the %1's ids are built into the catalogue").arg(KindName(target->kind));
    else if (!ids)
        *why = QStringLiteral(
            "\"id\" must be vendor:product as lsusb prints it, such as \"1234:abcd\"");
    else if (!name.isNull() && !name.isString())
        *why = QStringLiteral("\"name\" must be a text");
    if (!why->isEmpty())
        return std::nullopt;
    return DeviceIdAssignment{target->kind, ids->first, ids->second, Text(name), {}};
}

QString DeviceIds::refusal(const DeviceIdAssignment& ids) const {
    if (ids.vendorId == 0)
        return QStringLiteral("vendor 0000 is no device's vendor");
    if (const DeviceCatalogEntry* row = builtInRowWithIds(ids.vendorId, ids.productId))
        return QStringLiteral("%1 is the %2's own id")
            .arg(IdText(ids.vendorId, ids.productId), KindName(row->kind));
    return {};
}

bool DeviceIds::canTake(DeviceKind kind) const {
    return std::any_of(m_base.rows.begin(), m_base.rows.end(), [&](const DeviceCatalogEntry& row) {
        return row.kind == kind && row.vendorId == 0 && row.productId == 0;
    });
}

const DeviceCatalogEntry* DeviceIds::builtInRowWithIds(WORD vendorId, WORD productId) const {
    const auto it =
        std::find_if(m_base.rows.begin(), m_base.rows.end(), [&](const DeviceCatalogEntry& row) {
            return row.vendorId == vendorId && row.productId == productId;
        });
    return it == m_base.rows.end() ? nullptr : &*it;
}

// A file that gives one device two ids, or one id to two devices, leaves the
// choice to nobody: every entry involved is skipped.
void DeviceIds::skipContradictions(std::vector<Entry>& entries) {
    std::vector<QString> why(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (std::size_t j = 0; j < entries.size(); ++j) {
            const Entry& a = entries[i];
            const Entry& b = entries[j];
            if (i == j || !a.stands() || !b.stands() || !why[i].isEmpty())
                continue;
            if (a.ids.kind == b.ids.kind)
                why[i] = QStringLiteral("entry %1 names the %2 too; it can have one id")
                             .arg(b.number)
                             .arg(KindName(a.ids.kind));
            else if (SameIds(a.ids, b.ids))
                why[i] = QStringLiteral("entry %1 gives %2 to the %3 too")
                             .arg(b.number)
                             .arg(IdText(a.ids.vendorId, a.ids.productId), KindName(b.ids.kind));
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!why[i].isEmpty())
            entries[i].skip(why[i]);
    }
}

// An id that an earlier file gave another device stays that device's, unless this
// file gives that device other ids. Skipping one entry can keep an earlier id in
// force that a second entry collides with, so this runs until nothing changes.
void DeviceIds::skipIdsTakenBefore(std::vector<Entry>& entries) const {
    for (bool changed = true; changed;) {
        changed = false;
        std::set<DeviceKind> replaced;
        for (const Entry& entry : entries) {
            if (entry.stands())
                replaced.insert(entry.ids.kind);
        }
        for (Entry& entry : entries) {
            if (!entry.stands())
                continue;
            for (const auto& [kind, taken] : m_taken) {
                if (replaced.count(kind) == 0 && SameIds(taken, entry.ids)) {
                    entry.skip(QStringLiteral("%1 is the %2's id from %3")
                                   .arg(IdText(taken.vendorId, taken.productId), KindName(kind),
                                        taken.file));
                    changed = true;
                    break;
                }
            }
        }
    }
}

DeviceCatalogData DeviceIds::catalogue() const {
    DeviceCatalogData data = m_base;
    for (const auto& [kind, ids] : m_taken) {
        for (DeviceCatalogEntry& row : data.rows) {
            if (row.kind == kind && row.vendorId == 0 && row.productId == 0) {
                row.vendorId = ids.vendorId;
                row.productId = ids.productId;
            }
        }
        for (DeviceListPreset& preset : data.listPresets) {
            if (preset.kind == kind && preset.vendorId == 0 && preset.productId == 0) {
                preset.vendorId = ids.vendorId;
                preset.productId = ids.productId;
            }
        }
    }
    return data;
}

QStringList DeviceIdsFiles(const QString& defaultDataFolder, const QString& ownerFolder) {
    const QString name = QLatin1String(kDeviceIdsFileName);
    QStringList files = {QDir(defaultDataFolder).filePath(name), QDir(ownerFolder).filePath(name)};
    const QString root = QDir::cleanPath(HidDevice::DeviceRoot());
    if (root != QLatin1String("/"))
        files.append(QDir(root).filePath(name));
    return files;
}

DeviceCatalogData LoadDeviceCatalogData(const QStringList& files) {
    DeviceIds ids;
    for (const QString& path : files)
        ids.read(path);
    for (const QString& warning : ids.warnings())
        qCWarning(lcTivrel).noquote() << QStringLiteral("device ids file %1").arg(warning);
    return ids.catalogue();
}

} // namespace tivrel
