#pragma once

// Mouse profiles written before the program starts: the factory profile under the
// given names, each with its own DPI for stage 1 (0 keeps the factory's), and the
// profile list with the first one selected. False when a file cannot be written.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <utility>
#include <vector>

inline bool WriteMouseProfiles(const QString& folder,
                               const std::vector<std::pair<QString, int>>& profiles) {
    QFile factory(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/mouse.Json"));
    if (!factory.open(QIODevice::ReadOnly) || !QDir().mkpath(folder))
        return false;
    const QJsonObject base = QJsonDocument::fromJson(factory.readAll()).object();
    QJsonArray list;
    int n = 0;
    for (const auto& [name, stageDpi] : profiles) {
        QJsonObject profile = base;
        const QString id =
            QStringLiteral("2026_01_01_00_00_%1_000").arg(++n, 2, 10, QLatin1Char('0'));
        profile[QStringLiteral("profileUUID")] = id;
        profile[QStringLiteral("profilename")] = name;
        if (stageDpi > 0) {
            QJsonArray sections = profile[QStringLiteral("Device")].toArray();
            QJsonObject section = sections[0].toObject();
            QJsonObject dpi = section[QStringLiteral("DPIStages")].toObject();
            QJsonArray stages = dpi[QStringLiteral("StageDPIs")].toArray();
            QJsonObject stage = stages[1].toObject();
            stage[QStringLiteral("StageDPIX")] = stageDpi;
            stage[QStringLiteral("StageDPIY")] = stageDpi;
            stages[1] = stage;
            dpi[QStringLiteral("StageDPIs")] = stages;
            section[QStringLiteral("DPIStages")] = dpi;
            sections[0] = section;
            profile[QStringLiteral("Device")] = sections;
        }
        QFile out(QDir(folder).filePath(id + QStringLiteral(".Json")));
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(QJsonDocument(profile).toJson());
        list.append(QJsonObject{{QStringLiteral("profileUUID"), id},
                                {QStringLiteral("profileislink"), 0},
                                {QStringLiteral("profilelinkmame"), QString()},
                                {QStringLiteral("profilename"), name}});
    }
    QFile index(QDir(folder).filePath(QStringLiteral("ProfileList.ini")));
    if (!index.open(QIODevice::WriteOnly))
        return false;
    index.write(QJsonDocument(QJsonObject{{QStringLiteral("profilelist"), list},
                                          {QStringLiteral("profileselect"), 0}})
                    .toJson());
    return true;
}
