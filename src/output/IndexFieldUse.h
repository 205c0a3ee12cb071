#pragma once
// What an index template reads of each item. The index of a whole collection
// transformed from every item's whole element needs tens of kilobytes an
// item; the templates read a handful of fields. The style sheet's XPaths are
// read for the element names they step through or end on, and each item's
// element is trimmed to those right after it is made. Whatever the reading
// cannot follow (wildcards below the items, the descendant axis, built-in
// template rules, keys, included sheets, ...) keeps every item whole.
#include <QByteArray>
#include <QString>
#include <set>
#include <string>

struct _xmlNode;

class TIndexFieldUse {
public:
    // Every item whole: what any template may read.
    TIndexFieldUse() = default;
    // What the style sheet reads; every item whole when the sheet cannot be
    // read or uses what the reading cannot follow.
    static TIndexFieldUse FromStylesheetFile(const QString& path);
    static TIndexFieldUse FromStylesheet(const QByteArray& xsl);

    // Whether items stay whole (nothing is trimmed).
    bool KeepsEverything() const { return mEverything; }
    // Removes from an item's element the elements the template never
    // reaches; an element a path ends on keeps everything below it.
    void Trim(_xmlNode* item) const;

private:
    friend class TIndexFieldReader;
    bool mEverything = true;
    // Names a path steps through: kept, their own children trimmed.
    std::set<std::string, std::less<>> mSteps;
    // Names a path ends on: kept with everything below.
    std::set<std::string, std::less<>> mWhole;
};
