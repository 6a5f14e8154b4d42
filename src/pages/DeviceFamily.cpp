#include "pages/DeviceFamily.h"

#include <algorithm>

namespace {

std::vector<const DeviceFamily*>& Registry() {
    static std::vector<const DeviceFamily*> families;
    return families;
}

} // namespace

bool SplitControlName(const QString& name, QString* prefix, int* index) {
    const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
    if (cut < 0)
        return false;
    *prefix = name.left(cut + 1);
    // Like a C string-to-integer conversion: leading digits, anything else gives 0.
    int value = 0;
    for (qsizetype i = cut + 1; i < name.size() && name[i].isDigit() && value < 100000000; ++i)
        value = value * 10 + name[i].digitValue();
    *index = value;
    return true;
}

bool RouteMatches(RouteMatch match, const char* rowName, const QString& name) {
    const QLatin1String row(rowName);
    switch (match) {
    case RouteMatch::Name:
        return name.compare(row, Qt::CaseInsensitive) == 0;
    case RouteMatch::NameCaseSensitive:
        return name == row;
    case RouteMatch::Prefix: {
        QString prefix;
        int index = 0;
        return SplitControlName(name, &prefix, &index) && prefix == row;
    }
    }
    return false;
}

void RegisterDeviceFamily(const DeviceFamily* family) {
    auto& families = Registry();
    if (family && std::find(families.begin(), families.end(), family) == families.end())
        families.push_back(family);
}

void ClearDeviceFamilies() {
    Registry().clear();
}

const std::vector<const DeviceFamily*>& DeviceFamilies() {
    return Registry();
}

const DeviceFamily* FindDeviceFamily(DeviceKind kind) {
    const DeviceKind family = FamilyKind(kind);
    for (const DeviceFamily* f : Registry()) {
        if (f->kind == family)
            return f;
    }
    return nullptr;
}

const PageRoute* FindPageRoute(const DeviceFamily& family, const QString& type, const QString& name,
                               int* index) {
    if (name.isEmpty())
        return nullptr;
    for (const PageRoute& row : family.routes) {
        if (type != QLatin1String(row.type) || !RouteMatches(row.match, row.name, name))
            continue;
        if (index) {
            QString prefix;
            int number = 0;
            SplitControlName(name, &prefix, &number);
            *index = row.match == RouteMatch::Prefix ? number : 0;
        }
        return &row;
    }
    return nullptr;
}
