#include "pages/DeviceSettings.h"

#include <QStringList>

#include <limits>

namespace {

constexpr char kNumberPart[] = "N";

// "7" for 1-9 and so on: no sign, no leading zero, no more digits than an int holds.
bool ParseNumber(const QString& part, int* number) {
    if (part.isEmpty() || part.size() > 9 || part.front() == QLatin1Char('0'))
        return false;
    int value = 0;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    *number = value;
    return true;
}

QString TypeName(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QStringLiteral("a text");
    case QMetaType::Bool:
        return QStringLiteral("a boolean");
    case QMetaType::Double:
        return QStringLiteral("a double");
    default:
        return QStringLiteral("a value of type %1").arg(QString::fromLatin1(value.typeName()));
    }
}

} // namespace

QString SettingSignature(SettingType type) {
    switch (type) {
    case SettingType::Integer:
        return QStringLiteral("i");
    case SettingType::Boolean:
        return QStringLiteral("b");
    case SettingType::Text:
        return QStringLiteral("s");
    }
    return {};
}

const DeviceSetting* FindSetting(const DeviceSettingTable& table, const QString& key, int* index) {
    const QStringList parts = key.split(QLatin1Char('.'));
    for (const DeviceSetting& s : table.settings) {
        const QStringList pattern = QString::fromLatin1(s.key).split(QLatin1Char('.'));
        if (pattern.size() != parts.size())
            continue;
        int number = 0;
        bool match = true;
        for (qsizetype i = 0; i < parts.size() && match; ++i) {
            if (pattern[i] == QLatin1String(kNumberPart) && s.count > 0)
                match = ParseNumber(parts[i], &number) && number >= 1 && number <= s.count;
            else
                match = pattern[i] == parts[i];
        }
        if (match) {
            *index = s.count > 0 ? number - 1 : 0;
            return &s;
        }
    }
    return nullptr;
}

QString SettingKey(const DeviceSetting& setting, int index) {
    QStringList parts = QString::fromLatin1(setting.key).split(QLatin1Char('.'));
    if (setting.count > 0) {
        for (QString& part : parts) {
            if (part == QLatin1String(kNumberPart))
                part = QString::number(index + 1);
        }
    }
    return parts.join(QLatin1Char('.'));
}

bool ValueOfType(SettingType type, const QVariant& value, QVariant* converted, QString* why) {
    switch (type) {
    case SettingType::Integer:
        switch (value.metaType().id()) {
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            // Unsigned 64-bit values above the signed range must not wrap into it.
            const bool huge = value.metaType().id() == QMetaType::ULongLong &&
                              value.toULongLong() > std::numeric_limits<qulonglong>::max() / 2;
            const qlonglong n = value.toLongLong();
            if (huge || n < std::numeric_limits<int>::min() ||
                n > std::numeric_limits<int>::max()) {
                *why = QStringLiteral("%1 is out of range").arg(value.toString());
                return false;
            }
            *converted = static_cast<int>(n);
            return true;
        }
        default:
            *why = QStringLiteral("an integer is wanted, not %1").arg(TypeName(value));
            return false;
        }
    case SettingType::Boolean:
        if (value.metaType().id() != QMetaType::Bool) {
            *why = QStringLiteral("a boolean is wanted, not %1").arg(TypeName(value));
            return false;
        }
        *converted = value.toBool();
        return true;
    case SettingType::Text:
        if (value.metaType().id() != QMetaType::QString) {
            *why = QStringLiteral("a text is wanted, not %1").arg(TypeName(value));
            return false;
        }
        *converted = value.toString();
        return true;
    }
    return false;
}

bool ParseHexColour(const QString& text, int* red, int* green, int* blue) {
    if (text.size() != 7 || text.front() != QLatin1Char('#'))
        return false;
    int channels[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString pair = text.mid(1 + 2 * i, 2);
        // toInt takes a sign or blanks: only two hex digits are a channel.
        for (QChar c : pair) {
            if (!c.isDigit() && (c.toLower() < QLatin1Char('a') || c.toLower() > QLatin1Char('f')))
                return false;
        }
        channels[i] = pair.toInt(&ok, 16);
        if (!ok)
            return false;
    }
    *red = channels[0];
    *green = channels[1];
    *blue = channels[2];
    return true;
}

QString HexColour(int red, int green, int blue) {
    return QStringLiteral("#%1%2%3")
        .arg(red & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(green & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(blue & 0xFF, 2, 16, QLatin1Char('0'));
}
