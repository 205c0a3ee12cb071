#pragma once
// A date of which only some parts may be known: a year, a month and a day,
// each possibly missing. The year is an entry of the collection's year pick
// list (its name is the year as decimal text), so that years can be grouped
// and counted like any other pick-list value.
//
// Ownership: the holder (an item, a loan reader, a value converter) owns the
// date; the date never owns its year entry or its year list.
#include "model/ItemPool.h"
#include "model/cData.h"
#include "services/DateUtils.h"

#include <QString>

class QIODevice;
class TCryptReader;
class TCryptWriter;
class TXmlElement;

// Final and without virtual members: every comic holds several.
class TPartialDate final : public TPoolAllocated {
public:
    explicit TPartialDate(TDataList* yearList);
    ~TPartialDate();
    TPartialDate(const TPartialDate&) = delete;
    TPartialDate& operator=(const TPartialDate&) = delete;

    TDataItem* Year() const { return mYear; }
    void SetYear(TDataItem* year) { mYear = year; }
    int Month() const { return mMonth; }
    void SetMonth(int month) { mMonth = month; }
    int Day() const { return mDay; }
    void SetDay(int day) { mDay = day; }
    TDataList* YearList() const { return mYearList; }

    void Clear();
    // No year, month 0 and day 0.
    bool IsEmpty() const;
    // A year, a month in 1..12 and a day in 1..31 that together form a day of
    // the calendar: 30 February is not exact, though all its parts are set.
    bool IsExact() const;
    // The year's number, the month and the day form a calendar date.
    bool IsValid() const;

    void CopyTo(TPartialDate& other) const;
    // Takes the other's parts only when it has a year.
    void Update(const TPartialDate& other);
    bool IsEqual(const TPartialDate& other) const;

    // The date as a date-time value: a missing month or day counts as 1, a
    // missing or non-numeric year as year 1. kEmptyDate when the date is
    // empty, its year is 0 or below, or its parts form no calendar date.
    TDateTime ExactDate() const { return GetExactDate(); }
    TDateTime GetExactDate() const;
    // Clears the date for "no date" (0, -1 or kEmptyDate); else takes the
    // date's year (from the year list), month and day.
    void SetExactDate(TDateTime value);

    QString DisplayString() const { return GetDisplayString(); }
    QString GetDisplayString() const;

    // Binds the date to another year list; with rebind, a set year becomes
    // the entry of that name in the new list.
    void ReplaceYearList(TDataList* newYearList, bool rebind);

    // The stored form "dd-mm-yyyy", zeros for missing parts.
    QString GetKVXString() const;
    void SetFromKVXString(const QString& text);
    // A free date text in the process-wide short date format, month and day
    // names allowed; an empty text clears, an unreadable one changes nothing.
    void SetFromString(const QString& text);

    // The record in the collection file: year entry id (-1 none), month, day.
    void SaveToStream(TCryptWriter& writer) const;
    void LoadFromStream(TCryptReader& reader);

    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) const;
    // The start tag, the date's elements when a date is given, the end tag.
    static void AddElementToXMLFile(const QString& tag, const TPartialDate* date, QIODevice& stream,
                                    TXMLType xmlType, bool idOnly);
    void AddToXMLNode(TXmlElement& node, int level) const;
    void LoadFromXMLNode(const TXmlElement& node, bool overwrite);
    // Fills unset parts from the node while the set parts agree with it.
    void MergeFromXMLNode(const TXmlElement& node);

    // The look-ahead of a walk that reads the date (see
    // TDataItem::PrefetchValue): step 1 the date itself, step 2 its year.
    bool Prefetch(int step) const;

private:
    // The year entry's name as a number; 0 without a year or for a name that
    // is not a number.
    int YearNumber() const;
    // A year, a month in 1..12 and a day in 1..31, whether or not they form a
    // calendar date.
    bool HasAllParts() const;
    TDataItem* YearByName(const QString& name) const;

    TDataItem* mYear = nullptr;
    int mMonth = 0;
    int mDay = 0;
    TDataList* mYearList;
};
