#include "profile/DefaultLightTable.h"

#include "profile/JsonFile.h"

DefaultLightTable ReadDefaultLightTable(const QString& path, int familyNumber) {
    DefaultLightTable table;
    if (familyNumber < 0)
        return table;
    const Json::Value document = ReadJsonFile(path, kMaxLightTableBytes);
    const auto family = static_cast<Json::ArrayIndex>(familyNumber);
    const Json::Value& effects = JsonAt(JsonAt(document, "DefaultLightName"), family);
    if (effects.isArray()) {
        table.hasEffects = true;
        for (Json::ArrayIndex i = 0; i < effects.size(); ++i) {
            table.effectNames.append(JsonText(JsonAt(effects[i], "LightName")));
            table.visible.append(JsonFlag(JsonAt(effects[i], "visible")));
            table.codes.append(static_cast<int>(JsonUInt(JsonAt(effects[i], "value"))));
        }
    }
    const Json::Value& areas = JsonAt(JsonAt(document, "AreaLightName"), family);
    if (areas.isArray()) {
        table.hasAreas = true;
        for (Json::ArrayIndex i = 0; i < areas.size(); ++i)
            table.areaNames.append(JsonText(JsonAt(areas[i], "LightName")));
    }
    return table;
}
