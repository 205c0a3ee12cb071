#pragma once
// The comic model's value tables, indexed from 0: 32 grades (number, short
// name, name, bucket), 3 key levels, 15 slab label types and 18 page
// qualities. The names that depend on the language come from the texts the
// global data module refills when the language is set; the rest is fixed.
#include "services/LocalisedTexts.h"

#include <QString>

// Each gives an empty text for a row outside its table.
QString GradeShortName(int grade);
// The grade's condition bucket ("-", "FR/PR", "GD" ... "NM+"); rows 28 to 31
// (NG, PG, CVR, ART) have none.
QString GradeBucket(int grade);
// The row whose number is the text exactly; -1 when none.
int GradeRowOfNumber(const QString& number);

// Whether an index read from outside (a file, XML) names a row of the table.
inline bool IsGradeRow(int index) { return index >= 0 && index < kGradeCount; }
inline bool IsKeyComicRow(int index) { return index >= 0 && index < kKeyComicCount; }
inline bool IsLabelTypeRow(int index) { return index >= 0 && index < kLabelTypeCount; }
inline bool IsPageQualityRow(int index) { return index >= 0 && index < kPageQualityCount; }
