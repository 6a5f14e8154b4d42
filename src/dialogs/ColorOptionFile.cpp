#include "dialogs/ColorOptionFile.h"

#include "platform/DebugLog.h"
#include "profile/DataFolders.h"
#include "profile/JsonFile.h"

namespace {

constexpr char kInfo[] = "coloroptioninfo";
constexpr char kPresets[] = "palletDialogcoloroption";
constexpr char kPresetIndex[] = "palletDialogcoloroption_selectitem";
constexpr char kFavourites[] = "palletDialogcollectcoloroption";
constexpr char kFavouriteIndex[] = "palletDialogcollectcoloroption_selectitem";
constexpr char kColour[] = "color";
constexpr char kUserData[] = "UserData";

} // namespace

ColorOptionFile::ColorOptionFile()
    : ColorOptionFile(ApplicationDataFolder() + QLatin1String(kFileName),
                      DefaultDataFolder() + QLatin1String(kFileName)) {}

ColorOptionFile::ColorOptionFile(QString path, QString defaultPath)
    : m_path(std::move(path)), m_defaultPath(std::move(defaultPath)) {}

void ColorOptionFile::Load() {
    // A damaged file is kept aside before the default copy takes its place.
    m_root = ReadJsonFileForUpdate(m_path, kMaxColourFileBytes);
    if (m_root.isObject())
        return;
    TIVREL_DEBUG(
        QStringLiteral("colour file %1 missing or not an object: default copy used").arg(m_path));
    m_root = ReadJsonFile(m_defaultPath, kMaxColourFileBytes);
    if (!m_root.isObject()) {
        m_root = Json::Value(Json::objectValue);
        return;
    }
    WriteJsonFile(m_path, m_root);
}

const Json::Value& ColorOptionFile::Info() const {
    return JsonAt(m_root, kInfo);
}

std::optional<int> ColorOptionFile::PresetIndex() const {
    const Json::Value& index = JsonAt(Info(), kPresetIndex);
    if (!index.isIntegral() || index.isBool())
        return std::nullopt;
    const int i = JsonInt(index, -1);
    if (i < 0 || i >= kSwatches)
        return std::nullopt;
    return i;
}

bool ColorOptionFile::HasFavouriteIndex() const {
    return Info().isObject() && Info().isMember(kFavouriteIndex);
}

std::optional<ColorOptionFile::Favourite> ColorOptionFile::FavouriteAt(int i) const {
    const Json::Value& entry = JsonAt(JsonAt(Info(), kFavourites), i);
    const Json::Value& colour = JsonAt(entry, kColour);
    const Json::Value& userData = JsonAt(entry, kUserData);
    if (!colour.isString() || !(userData.isString() || userData.isNull()))
        return std::nullopt;
    const std::optional<DWORD> value = ParseColour(JsonText(colour));
    if (!value)
        return std::nullopt;
    return Favourite{*value, JsonText(userData)};
}

bool ColorOptionFile::Save(const std::function<void(Json::Value& info)>& change) {
    Json::Value root = ReadJsonFileForUpdate(m_path, kMaxColourFileBytes);
    if (!root.isObject())
        root = Json::Value(Json::objectValue);
    Json::Value& info = JsonSlot(root, kInfo);
    if (!info.isObject())
        info = Json::Value(Json::objectValue);
    change(info);
    m_root = root;
    if (WriteJsonFile(m_path, root))
        return true;
    TIVREL_DEBUG(QStringLiteral("colour file %1 not written").arg(m_path));
    return false;
}

bool ColorOptionFile::SavePresets(const std::array<DWORD, kSwatches>& colours, int index) {
    return Save([&](Json::Value& info) {
        Json::Value presets(Json::arrayValue);
        for (const DWORD colour : colours) {
            Json::Value entry(Json::objectValue);
            entry[kColour] = JsonString(ColourText(colour));
            presets.append(entry);
        }
        info[kPresets] = presets;
        info[kPresetIndex] = index;
    });
}

bool ColorOptionFile::SaveFavourites(const std::array<Favourite, kSwatches>& favourites,
                                     int index) {
    return Save([&](Json::Value& info) {
        Json::Value list(Json::arrayValue);
        for (const Favourite& favourite : favourites) {
            Json::Value entry(Json::objectValue);
            entry[kColour] = JsonString(ColourText(favourite.colour));
            entry[kUserData] = JsonString(favourite.userData);
            list.append(entry);
        }
        info[kFavourites] = list;
        info[kFavouriteIndex] = index;
    });
}

QString ColorOptionFile::ColourText(DWORD colour) {
    return QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<DWORD> ColorOptionFile::ParseColour(const QString& text) {
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    const DWORD value = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value;
}
