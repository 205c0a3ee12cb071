#pragma once
// Small pieces the comic's XML forms share: the label-type list ids, a pick-list
// value's element, whole numbers read from element texts, image paths that
// arrive in outside XML, and the back-cover download rule.
#include "platform/xml/XmlDocument.h"

#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class TComic;
class TLookupItem;

// The list id a label type carries in XML: the type itself, except that 13
// and 14 swap.
int LabelTypeListId(int labelType);
// The label type of a list id; -1 for an id the table does not hold.
int LabelTypeOfListId(int listId);

// A child with the tag holding the value's own element content; nothing for nil.
void AddLookupElement(TXmlElement& parent, const QString& tag, TLookupItem* item, int level = 0);

// The text as a whole number; the fallback when it is not one.
int XmlIntegerOr(const QString& text, int fallback);

// The first element with the tag inside the element: a direct child when
// there is one, else the first at any depth. Never looks outside the element,
// so a file of several items never lends one item another's values.
TXmlElement FindOwnElement(const TXmlElement& element, const QString& tag);

// An image path from outside XML as this system keeps paths: a file URL
// becomes a path, "\" becomes "/", and a local path loses the escapes the
// item writer puts on "%" and "#" for templates ("%23", "%25"). Internet
// addresses are left as they are.
QString NormalizeXmlImagePath(const QString& path);
// The same without undoing the escapes, for paths the writer does not
// escape (a series backdrop).
QString NormalizeXmlPathForm(const QString& path);

// Whether a back cover from online data or an import replaces the current
// one. The add setting 1 means "only for wraparound covers".
bool ShouldUpdateBackCoverValue(bool overwrite, bool updating, int updateMode, const QString& currentBackCover,
                                bool isWraparound);

// The add rule of key information: 0 none, 1 major keys only, 2 major and
// minor keys.
inline constexpr int kKeyDownloadNo = 0;
inline constexpr int kKeyDownloadMajor = 1;
inline constexpr int kKeyDownloadMajorMinor = 2;
// Whether an online detail record's key information is taken: never when
// updating (key updates run on their own); when adding, by the rule, a major
// key being one whose "iskeycomic" carries listid "2".
bool TakeKeyInfo(const TXmlElement& record, int keyRule, bool updating);
// Empties the record's key information when it is not taken, before the
// record is read: "keycategories" and "keycomicreason" are emptied and
// "iskeycomic" loses its listid and its content.
void ApplyKeyInfoRule(TXmlElement record, int keyRule, bool updating);

// One issue of a series run: its number (kNoIssueNr for none), its issue
// text and the collection status that places it.
struct TIssueRunEntry {
    int number;
    QString text;
    int status;
};
// The runs of the entries (sorted by number) as templates show them:
// "1-3, 5"; a run that ends because the on-order stretch ended gets "*",
// and so does the last run when its last entry is on order.
QString IssueRunText(const std::vector<TIssueRunEntry>& entries);

// The issue runs of every series of the open collection for one document:
// the collection is walked once to sort its comics by series, and each
// series' entries and texts are made once, on first use (a walk that made
// every comic's entries would hold up the one page that starts it). Comics
// and entries are added in the collection's order.
class TSeriesIssueRuns {
public:
    bool Filled() const { return mFilled; }
    void SetFilled() { mFilled = true; }
    void AddComic(const void* series, TComic* comic) { mSeries[series].comics.push_back(comic); }
    // The series' comics whose entries are still to be added; asked once.
    std::vector<TComic*> TakeComics(const void* series);
    void AddHave(const void* series, TIssueRunEntry entry) { mSeries[series].have.push_back(std::move(entry)); }
    void AddWant(const void* series, TIssueRunEntry entry) { mSeries[series].want.push_back(std::move(entry)); }
    // The texts of the series' runs: held, and wanted or on order.
    void RunsOf(const void* series, QString& have, QString& want);

    // A document whose items are all of one series (a details page) walks
    // the collection for that series alone; the first series asked for is
    // kept here until a second one makes the whole walk worth it.
    const void* SingleSeries() const { return mSingleSeries; }
    void SetSingleSeries(const void* series, const QString& have, const QString& want)
    {
        mSingleSeries = series;
        mSingleHave = have;
        mSingleWant = want;
    }
    void SingleRuns(QString& have, QString& want) const
    {
        have = mSingleHave;
        want = mSingleWant;
    }

private:
    struct TRuns {
        std::vector<TComic*> comics;
        std::vector<TIssueRunEntry> have;
        std::vector<TIssueRunEntry> want;
        bool made = false;
        QString haveText;
        QString wantText;
    };
    std::unordered_map<const void*, TRuns> mSeries;
    bool mFilled = false;
    const void* mSingleSeries = nullptr;
    QString mSingleHave;
    QString mSingleWant;
};
// The run texts of the entries of one series, in the order added: sorted by
// number (entries of the same number keep their order), then as run text.
void MakeIssueRunTexts(std::vector<TIssueRunEntry> have, std::vector<TIssueRunEntry> want, QString& haveText,
                       QString& wantText);
