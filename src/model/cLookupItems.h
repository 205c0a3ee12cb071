#pragma once
// Pick-list values: a publisher, a genre, a person. Items of a collection
// refer to these shared values instead of holding text, so renaming a value
// renames it everywhere and each value knows how often it is used. Every
// value belongs to exactly one lookup list, its owner and parent.
#include "model/cData.h"

#include <QString>
#include <atomic>
#include <memory>

class TLookupList;
class QJsonObject;

// The picture lists that pick-list icons go into (the list icons and their
// DPI-scaled copies). The program's global data module installs them; until
// one is installed, adding a picture fails and the icon index is -1.
class TLookupIconList {
public:
    virtual ~TLookupIconList() = default;
    // Adds the picture in the file; its index, or -1 when it cannot be loaded.
    virtual int AddPicture(const QString& path) = 0;
};
void SetLookupIconLists(TLookupIconList* normal, TLookupIconList* scaled);

// Display names longer than this are cut when read from a file.
inline constexpr int kMaxLookupDisplayNameLength = 4095;

class TLookupItem : public TDataItem {
public:
    TLookupItem(TDataObject* owner, TDataObject* parent);
    TLookupItem* AsLookupItemOrNull() override { return this; }

    int RefCount() const { return mRefCount; }
    // Atomic: a count over a large list adds from several threads at once.
    void IncRefCount() { std::atomic_ref<int>(mRefCount).fetch_add(1, std::memory_order_relaxed); }
    void SetRefCount(int value) { mRefCount = value; }
    const QString& DisplayName() const { return mDisplayName; }
    void SetDisplayName(const QString& value);
    const QString& ImagePath() const { return mImagePath; }
    const QString& TemplateImagePath() const { return mTemplateImagePath; }
    QString SortName() { return GetSortName(); }
    int ImageIndexScaled();

    // --- New virtual operations ---
    virtual QString GetSortName();
    virtual void SetSortName(const QString& value);
    // The text by which pick lists and compares order the item.
    virtual QString GetListSortName();
    virtual void SetImagePath(const QString& path);
    virtual void SetTemplateImagePath(const QString& path);
    // Names of old records: the second when set, else the first.
    virtual void AssignNames(const QString& first, const QString& second);
    virtual void LoadFromJSON(const QJsonObject& object);
    // Stores the item's pictures in the program's pick-list image folder;
    // never raises: a failure clears the affected path.
    virtual void SetImages();
    virtual void GenerateDisplayname();
    virtual void GenerateSortName();
    // Whether moving this item's uses onto the target changes names the user chose.
    virtual bool DiffCustom(TLookupItem* target);
    virtual int CompareWithItem(TLookupItem* other);

    // --- Overrides ---
    void Init() override;
    QString GetDisplayString() override;
    int GetImageIndexNormal() override;
    int GetImageIndexSelected() override;
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    // The base node, shown with an expand button for the items that use the value.
    TTreeNode* AddToTree(TTreeList& tree, TTreeNode* parentNode) override;
    TTreeNode* AddToTreeList(TTreeList& treeList, TTreeNode* parentNode) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    TListType GetListType() override { return kListTypeLookup; }
    QString getValueAsString(TDataField* field, bool inherit) override;
    int getValueAsInteger(TDataField* field) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;
    void updateFileref(TDataField* field, const QString& path) override;

    // The online collection service's fields: the element form with overwrite.
    void LoadTesselFieldsFromXMLNode(const TXmlElement& element) override;
    // Quick search: the display string, no bottom line, the image as cover.
    QString GetQuickInstantSearchString() override;
    QString GetQuickSearchCardTitleString() override;
    QString GetQuickSearchCardBottomString() override;
    QString GetQuickSearchCardCover() override;
    // The picture views show where they expect a cover thumbnail.
    QString SafeThumbfilePath() override;

    // --- Class operations that accept nil ---
    static int SafeID(TLookupItem* item);
    static QString SafeName(TLookupItem* item);
    static QString SafeSortName(TLookupItem* item);
    static void SafeAddToXML(TLookupItem* item, TXmlElement& element, int level);
    static QString GenerateSearchStringForLookupItem(TLookupItem* item);
    // Negative, 0 or positive; two nils are equal.
    static int CompareItems(TLookupItem* a, TLookupItem* b);

    // The look-ahead of a walk that reads the value's names (see
    // TDataItem::PrefetchValue): step 1 the value itself, step 2 the text of
    // its display name. Not virtual: it runs before the value's first line
    // (and so its virtual table) has arrived; a class with more names hides
    // it with a version of its own.
    bool PrefetchNames(int step) const;

protected:
    // The fields of this class taken from another lookup item.
    void CopyLookupFields(const TLookupItem& source);
    // The record part of this class for files before base version 340: the
    // base record or a bare id, then the names and, from 210, the paths.
    void LoadLookupRecord(TCryptReader& reader, int baseVersion, int appVersion);
    // A bare id of the oldest records; below 100 it also raises the root's
    // next id past it.
    void LoadOldIDFromStream(TCryptReader& reader, int baseVersion);
    void CutDisplayName();
    // Tells the owning pick list that the display or sort name changed;
    // every change of either name outside a file read ends here.
    void NamesChanged();

    int mRefCount = 0;
    QString mDisplayName;
    QString mImagePath;
    QString mTemplateImagePath;
    int mImageIndex = -1;
    int mImageIndexScaled = -1;
};

// The entry that stands for "no value" in group trees and exports.
class TLookupItemNone : public TLookupItem {
public:
    using TLookupItem::TLookupItem;
    int GetImageIndexNormal() override { return 5; }
    int GetImageIndexSelected() override { return 6; }
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    void updateFileref(TDataField*, const QString&) override {}
};

class TSortLookupItem : public TLookupItem {
public:
    TSortLookupItem(TDataObject* owner, TDataObject* parent);

    // The stored sort name, empty when it falls back to the display name.
    const QString& StoredSortName() const { return mSortName; }

    QString GetSortName() override;
    void SetSortName(const QString& value) override;
    void AssignNames(const QString& first, const QString& second) override;
    void GenerateDisplayname() override;
    void GenerateSortName() override;
    // "second part, first part"-style sort name: "%s, %s" when the second is set.
    virtual void SetSortNameFromParts(const QString& firstPart, const QString& secondPart);
    // The display name's look-ahead, and the sort name's with it.
    bool PrefetchNames(int step) const;

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    // Only the plain lookup item's record (a list stored with that class).
    void LoadItemFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;

protected:
    // The sort part of the record for files of base version 120 to 339.
    void LoadSortRecord(TCryptReader& reader, int baseVersion, int appVersion);

    QString mSortName;
};

class TURLLookupItem : public TSortLookupItem {
public:
    using TSortLookupItem::TSortLookupItem;

    const QString& URL() const { return mURL; }
    void SetURL(const QString& value) { mURL = value; }

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    // Only the sort lookup item's record (a list stored with that class).
    void LoadSortItemFromStream(TCryptReader& reader, int baseVersion, int appVersion);
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;

protected:
    QString mURL;
};

class TPersonLookupItem : public TURLLookupItem {
public:
    using TURLLookupItem::TURLLookupItem;
    // A photo download still running is stopped before the person goes.
    ~TPersonLookupItem() override;
    TPersonLookupItem* AsPersonOrNull() override { return this; }

    const QString& ImageURL() const { return mImageURL; }

    virtual void SetImageURL(const QString& address);
    // The sort name from a person's name parts (see the rules in the source).
    virtual void SetPersonSortName(const QString& firstName, const QString& lastName, const QString& prefix);
    // A hook for lists of pseudonyms; persons of this class have none.
    virtual TDataRefList* getPseudonymList() { return nullptr; }

    QString GetDisplayString() override;
    QString GetListSortName() override;
    void GenerateSortName() override;
    int CompareWithItem(TLookupItem* other) override;

    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    void CopyFrom(TDataItem* source, bool copyID, bool copyHash) override;
    void Update(TDataItem* source, const TIDSet& clearIDs) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    QString getValueAsString(TDataField* field, bool inherit) override;
    void setValueFromStringForField(TDataField* field, const QString& text) override;
    bool CanEditValue(int fieldID) override;

    // The quick-search card shows the person's photo, downloaded from the
    // image address on the cover thread; without an address, the cover file.
    TQuickSearchCoverJob LoadQuickSearchCoverImageData() override;
    void AbortQuickSearchCoverLoad() override;
    void CancelQuickSearchCoverLoad() override;

protected:
    // The person layouts of files before base version 340, up to the name
    // parts, which the caller turns into names.
    void LoadOldPersonRecord(TCryptReader& reader, int baseVersion, int appVersion, QString& firstName,
                             QString& lastName, QString& prefix);

    QString mImageURL;

private:
    // What the graphical thread shares with the download of one photo: only a
    // stop flag, so a stop never has to reach into the worker's HTTP client.
    struct TPhotoDownload;
    std::shared_ptr<TPhotoDownload> mPhotoDownload;
};

// Typed access for code that holds a data item.
inline TLookupItem* AsLookupItem(TDataItem* item)
{
    return item ? item->AsLookupItemOrNull() : nullptr;
}
