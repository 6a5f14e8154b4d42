/*
 * Reads and writes fire-key set files, which are JSON objects whose "Events" array holds 30 shots
 * of six events each, and turns the four sets of a folder into one device memory image. A shot's
 * values live only in its third and fourth events, the horizontal and the vertical move. Writing
 * replaces all six events of one shot and keeps the other shots. IsFireKeySetFile checks a file's
 * whole shape, while the readers check nothing and read missing members as zero or false.
 */
#include "macro/FireKeySets.h"

#include "macro/MacroFile.h"
#include "profile/JsonFile.h"

#include <algorithm>

// The folder is joined without a separator, so it must already end with one: "C:/d/" and set 2
// give "C:/d/ShootData_2.Shoot".
QString FireKeySetPath(const QString& folder, int set) {
    return folder + QStringLiteral("ShootData_%1.Shoot").arg(set);
}

// Set n becomes list n of the image, in set order. A missing or unreadable set file reads as no
// events and still takes its list slot.
DeviceMemoryImage::Result BuildFireKeyImage(const QString& folder) {
    std::vector<DeviceMemoryImage::EventList> lists;
    for (int set = 0; set < kFireKeySetCount; ++set) {
        DeviceMemoryImage::EventList list;
        for (const MacroEvent& e : MacroFile::ReadEvents(FireKeySetPath(folder, set)))
            list.push_back(BuildDeviceEvent(e));
        lists.push_back(std::move(list));
    }
    return DeviceMemoryImage::Build(lists, DeviceMemoryImage::kUnlimited);
}

namespace {

// 30 shots of 6 events give 180, the exact event count a set file must have.
constexpr int kEventsPerSet = kShotsPerSet * kEventsPerShot;
constexpr int kTypeButton = 1;
constexpr int kTypeMoveX = 4;
constexpr int kTypeMoveY = 5;
constexpr int kLeftButton = 1;
// These are the fixed delays WriteFireKeyShot puts in every shot: 10 ms after the press and 5 ms
// after the horizontal move.
constexpr int kClickDelay = 10;
constexpr int kMoveDelay = 5;

// Files come from anywhere: an event or member of the wrong type reads as missing.
bool IsDown(const Json::Value& event) {
    // The comparison ignores case. A missing or non-string "Action" reads as not "down", which is
    // the right or down direction of a move.
    return JsonText(JsonAt(event, "Action")).compare(QLatin1String("down"), Qt::CaseInsensitive) ==
           0;
}

Json::Value Event(bool down, int button, int delay, int type) {
    Json::Value e(Json::objectValue);
    e["Action"] = down ? "down" : "up";
    e["Button"] = button;
    e["Delay"] = delay;
    e["Type"] = type;
    return e;
}

// A whole number beyond an int reads as the nearest int.
int IntOf(const Json::Value& v) {
    // Integral values pass through a double and are clamped, so 5000000000 reads as 2147483647.
    // Strings and fractions go through MacroDelayFromJson, so "12ms" reads as 12 and "-5" as 0.
    if (v.isIntegral())
        return static_cast<int>(std::clamp(v.asDouble(), -2147483648.0, 2147483647.0));
    return static_cast<int>(MacroDelayFromJson(v));
}

// Each event: "Action" down/up, "Button", "Delay" and "Type" numbers, in the shot's order.
bool HasShotShape(const Json::Value& events) {
    // This holds the expected Type of each event by its place within a shot. With i % 6, event 8
    // (the third of shot 1) must be a horizontal move, type 4.
    static constexpr int kTypes[kEventsPerShot] = {kTypeButton, kTypeButton, kTypeMoveX,
                                                   kTypeMoveY,  kTypeMoveX,  kTypeMoveY};
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
        const Json::Value& e = events[i];
        // "Button" and "Delay" may be numbers or strings, and "Type" must be integral. The checks
        // run before any member's value is read.
        if (!e.isObject() || !e["Action"].isString() || !e["Type"].isIntegral() ||
            !(e["Button"].isIntegral() || e["Button"].isString()) ||
            !(e["Delay"].isIntegral() || e["Delay"].isString()))
            return false;
        const QString action = QString::fromStdString(e["Action"].asString()).toLower();
        if (action != QLatin1String("down") && action != QLatin1String("up"))
            return false;
        // isInt rejects integral values outside the int range before asInt reads them.
        if (!e["Type"].isInt() || e["Type"].asInt() != kTypes[i % kEventsPerShot])
            return false;
    }
    return true;
}

} // namespace

bool IsFireKeySetFile(const QString& path) {
    // Not a plain file of at most its size reads as null.
    const Json::Value doc = ReadJsonFile(path, kMaxFireKeySetBytes);
    // The array must hold exactly 180 events. A shorter file, such as one where only some shots
    // were ever written, is not a set.
    if (!doc.isObject() || !doc["Events"].isArray() ||
        static_cast<int>(doc["Events"].size()) != kEventsPerSet)
        return false;
    return HasShotShape(doc["Events"]);
}

namespace {

FireKeyShot ShotAt(const Json::Value& events, int shot) {
    FireKeyShot s;
    // This is the index of the shot's first event: shot 2 starts at event 12.
    const auto at = static_cast<Json::ArrayIndex>(shot * kEventsPerShot);
    // A negative shot, a non-array or an array without the shot's first four events gives the
    // default shot, which is all false and zero.
    if (shot < 0 || !events.isArray() || events.size() < at + 4)
        return s;
    // Only events 2 and 3 of the shot are read. "Action" gives the direction, "Button" the
    // distance, and the vertical move's "Delay" the pause.
    const Json::Value& x = JsonAt(events, at + 2);
    const Json::Value& y = JsonAt(events, at + 3);
    s.left = IsDown(x);
    s.x = IntOf(JsonAt(x, "Button"));
    s.up = IsDown(y);
    s.y = IntOf(JsonAt(y, "Button"));
    s.pause = IntOf(JsonAt(y, "Delay"));
    return s;
}

} // namespace

// The file is read again on every call. ReadFireKeyShots reads it once for all 30 shots.
FireKeyShot ReadFireKeyShot(const QString& path, int shot) {
    return ShotAt(JsonAt(ReadJsonFile(path, kMaxFireKeySetBytes), "Events"), shot);
}

QList<FireKeyShot> ReadFireKeyShots(const QString& path) {
    const Json::Value events = JsonAt(ReadJsonFile(path, kMaxFireKeySetBytes), "Events");
    QList<FireKeyShot> shots;
    for (int b = 0; b < kShotsPerSet; ++b)
        shots.append(ShotAt(events, b));
    return shots;
}

bool WriteFireKeyShot(const QString& path, int shot, const FireKeyShot& value) {
    // A shot outside 0..29 is refused before the file is read or written.
    if (shot < 0 || shot >= kShotsPerSet)
        return false;
    // A document that is not an object becomes an empty object, and an "Events" that is not an
    // array becomes an empty array. The other members of an object document are kept.
    Json::Value doc = ReadJsonFileForUpdate(path, kMaxFireKeySetBytes);
    if (!doc.isObject())
        doc = Json::Value(Json::objectValue);
    Json::Value& events = doc["Events"];
    if (!events.isArray())
        events = Json::Value(Json::arrayValue);
    // Values are clamped before they are stored: x 300 becomes 255, and pause -1 becomes 0.
    const int x = std::clamp(value.x, 0, kMaxShotMove);
    const int y = std::clamp(value.y, 0, kMaxShotMove);
    const int pause = std::clamp(value.pause, 0, kMaxShotPause);
    // The six events are a press with a 10 ms delay and a release. Then come a horizontal move by
    // x after 5 ms and a vertical move by y followed by the pause. Last come two zero moves in the
    // same directions.
    const Json::Value six[kEventsPerShot] = {
        Event(true, kLeftButton, kClickDelay, kTypeButton),
        Event(false, kLeftButton, 0, kTypeButton),
        Event(value.left, x, kMoveDelay, kTypeMoveX),
        Event(value.up, y, pause, kTypeMoveY),
        Event(value.left, 0, 0, kTypeMoveX),
        Event(value.up, 0, 0, kTypeMoveY),
    };
    // Assigning past the end of a jsoncpp array grows it and fills the gap with nulls. Writing
    // shot 5 into an empty file leaves 36 entries, with nulls before event 30.
    for (int i = 0; i < kEventsPerShot; ++i)
        events[static_cast<Json::ArrayIndex>(shot * kEventsPerShot + i)] = six[i];
    return WriteJsonFile(path, doc);
}
