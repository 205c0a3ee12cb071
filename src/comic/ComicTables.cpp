/*
 * Turns a grade row into its fixed short name or condition bucket, and finds a row from its number
 * text. Both tables share one row order, so a row moved in one must move in the other.
 */
#include "comic/ComicTables.h"

namespace {

constexpr const char* kGradeShortNames[kGradeCount] = {
    "",      "I",     "ExP",   "Poor", "Fa",    "Fa/G", "G-",    "G",    "G+",    "G/VG", "VG-",
    "VG",    "VG+",   "VG/FN", "FN-",  "FN",    "FN+",  "FN/VF", "VF-",  "VF",    "VF+",  "VF/NM",
    "NM-",   "NM",    "NM+",   "NM/M", "Mint",  "Gem Mint", "NG", "PG",  "CVR",   "ART",
};

// A grade between two names falls in the upper bucket: row 9, G/VG, gives VG.
constexpr const char* kGradeBuckets[kGradeCount] = {
    "-",  "-",  "FR/PR", "FR/PR", "FR/PR", "GD",  "GD",  "GD",  "GD",  "VG",  "VG",
    "VG", "VG", "FN",    "FN",    "FN",    "FN",  "VF",  "VF",  "VF",  "VF",  "NM",
    "NM", "NM", "NM+",   "NM+",   "NM+",   "NM+", "",    "",    "",    "",
};

} // namespace

QString GradeShortName(int grade)
{
    return IsGradeRow(grade) ? QString::fromLatin1(kGradeShortNames[grade]) : QString();
}

QString GradeBucket(int grade)
{
    return IsGradeRow(grade) ? QString::fromLatin1(kGradeBuckets[grade]) : QString();
}

int GradeRowOfNumber(const QString& number)
{
    for (int grade = 0; grade < kGradeCount; ++grade)
        if (GradeNumberText(grade) == number)
            return grade;
    return -1;
}
