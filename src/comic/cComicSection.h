#pragma once
// A section of a comic: the book section with a colour, an issue number and
// extension, an own front cover and the online database's comic id. Its
// credit list also holds the twenty comic creator roles.
#include "storage/cSection.h"

class TComic;
class TComicRoot;
class TSortLookupItem;

class TFoldedTextMatcher;

class TComicSection : public TSection {
public:
    TComicSection(TDataObject* owner, TDataObject* parent);

    TSortLookupItem* Color() const { return mColor; }
    void SetColor(TSortLookupItem* value) { mColor = value; }
    const QString& IssueExt() const { return mIssueExt; }
    void SetIssueExt(const QString& value) { mIssueExt = value; }
    int IssueNr() const { return mIssueNr; }
    void SetIssueNr(int value) { mIssueNr = value; }
    QString FrontCover() const { return mFrontCover; }
    void SetFrontCover(const QString& value) { mFrontCover = value; }
    int QZComicID() const { return mQZComicID; }
    void SetQZComicID(int value) { mQZComicID = value; }
    TComicRoot* ComicRoot();
    // The issue number and extension joined as the settings' issue display says.
    QString Issue() const;
    // The same for any number (kNoIssueNr: none) and extension.
    static QString FormatIssue(int issueNr, const QString& issueExt);
    // The same text into buffer; a plain number allocates nothing.
    static void FormatIssueInto(int issueNr, const QString& issueExt, QString& buffer);

    // Whether the id is one of the twenty comic creator roles.
    static bool IsCreatorField(int fieldID);

    // After the section record: colour id, then (from application version
    // 1551) issue number, extension, online comic id and front cover.
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    // Imports and online detail data: colour, series (by online id, else by
    // name) with its backdrop, credits, characters, texts, issue number and
    // extension, front cover, online id and page count, each by the
    // settings' update and download rules.
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void Init() override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    // Title, subtitle, plot, notes, series, credits, characters and the
    // user-defined values, each followed by the two characters "\n".
    void GenerateSearchString() override;
    // That text, without keeping it; from a worker (see
    // TDataItem::AppendQuickSearchRecordFromWorker) false when it must be
    // made on the graphical thread.
    bool ComposeSearchString(QString& text, bool fromWorker);
    // The section's search text, then its comic's, with the same separator.
    QString getSearchString() override;
    // Tests that joined text without building it for every story of a walk.
    bool ContainsQuickSearchText(const QString& text, bool caseSensitive) override;
    // The same test when the text of comic, which should be the story's own,
    // is known not to hold the query: only the story's text and the joins are
    // read.
    bool QuickSearchBesideMissedComic(const TFoldedTextMatcher& matcher, const TDataItem* comic);
    // The comic whose text the story's search joins to its own; nil when
    // the story is searched alone.
    TDataItem* SearchedWithComic() const { return OwnerItem(); }
    QString getValueAsString(TDataField* field, bool inherit) override;
    int getValueAsInteger(TDataField* field) override;
    TLookupItem* getValueAsLookupItem(TDataField* field, bool inherit) override;
    TCreditList* getValueAsCreditList(TDataField* field, bool inherit) override;
    void setValueAsLookupItem(TDataField* field, TLookupItem* newItem, TLookupItem* oldItem,
                              TCreditAction action) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    bool IsCreditlimitReached(TDataField* field) override;
    void updateFileref(TDataField* field, const QString& path) override;
    void removeCredit(TDataField* field, TDataItem* credit) override;
    bool IsEqual(TDataItem* other) override;
    // Series, issue number (when set) and title (not ticked).
    void getKeywords(std::vector<TKeyword>& list) override;
    // Online comic id, series title, issue number and extension.
    void getNotificationParams(std::vector<TImageParam>& list) override;
    // Online comic id and the comic's online series id.
    void getImageSearchParams(std::vector<TImageParam>& list) override;

    // The section standing for the comic inside a TPB: a copy of its main
    // section with the comic's issue, extension, online id and existing
    // front cover.
    static std::unique_ptr<TComicSection> CreateTPBSectionFromComic(TComic& comic, TDataObject* owner,
                                                                    TDataObject* parent);
    // Refreshes the section from the comic's main section; an empty
    // extension, issue number or front cover takes the comic's.
    void UpdateFromComic(TComic& comic);

private:
    void CopyComicFields(const TComicSection& source);
    // The owning comic's main section; nil for a loose section.
    TSection* ComicMainSection() const;

    // First: it fills the section's tail.
    int mIssueNr;
    int mQZComicID = 0;
    TSortLookupItem* mColor = nullptr;
    // A main section rarely has its own; about half the stories have.
    TRareText mIssueExt;
    TPackedText mFrontCover;
};

class TComicSectionList : public TSectionList {
public:
    using TSectionList::TSectionList;
    TComicSection* getItem(int index) const;
    TDataItem* AddNew() override;
};
