#pragma once
// What the update windows share: their texts, money as the reports show
// it, the collection-status and key-level pictures, field labels, and the
// report files in the user-files folder.
#include "model/cData.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <cstdint>

QString UpdateReportText(const char* key);
// Currency format of the program's settings, whole units.
QString FormatReportValue(std::int64_t amount);
// "+" before a rise, "-" before a fall.
QString FormatReportDelta(std::int64_t amount);
// The row picture of a collection status; a null icon for none.
QIcon CollectionStatusIcon(TCollectionStatus status);
// 0 no key, 1 minor key, 2 major key (drawn, no picture files needed).
QIcon KeyLevelIcon(int level);
// The row pictures of one filling of a report, each status and key level
// painted once.
class TReportIconCache {
public:
    QIcon Status(TCollectionStatus status);
    QIcon KeyLevel(int level);

private:
    QHash<int, QIcon> mStatus;
    QHash<int, QIcon> mKeyLevel;
};
// The label of a field of the open collection; fallback when unknown.
QString CollectionFieldLabel(int fieldID, const QString& fallback);
QString UserFilesPath(const QString& fileName);
