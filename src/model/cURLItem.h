#pragma once
// The links of an item: a description and a web address or file path; a
// typed link also says what it points to ("URL", "Movie", "Image", ...).
// An item keeps its links in an owning typed-link list.
#include "model/PackedText.h"
#include "model/cData.h"

#include <QString>
#include <memory>

// The link type texts; they are compared exactly (case-sensitive).
inline const QString kURLTypeURL = QStringLiteral("URL");
inline const QString kURLTypeMovie = QStringLiteral("Movie");
inline const QString kURLTypeOther = QStringLiteral("Other");

class TURLItem : public TDataItem {
public:
    TURLItem(TDataObject* owner, TDataObject* parent);

    const QString& Description() const { return mDescription; }
    void SetDescription(const QString& value) { mDescription = value; }
    QString URL() const { return mURL; }
    // Stores the text trimmed.
    void SetURL(const QString& value);

    QString GetDisplayString() override { return mURL; }
    // A link writes no base item record: its description and URL only.
    void SaveToStream(TCryptWriter& writer) override;
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    // Equal descriptions and URLs (exact compares).
    bool IsEqual(TDataItem* other) override;
    bool IsEquivalent(TDataItem* other, int length) override;

protected:
    QString mDescription;
    TPackedText mURL;
};

class TTypedURLItem : public TURLItem {
public:
    TTypedURLItem(TDataObject* owner, TDataObject* parent);

    const QString& URLType() const { return mURLType; }
    void SetURLType(const QString& value) { mURLType = value; }

    void SaveToStream(TCryptWriter& writer) override;
    // Files before base version 180 store no type: a local file gets the
    // type its extension gives, anything else "URL".
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override;
    void AddToXMLNode(TXmlElement& element, int level) override;
    void LoadFromXMLNode(const TXmlElement& element, bool overwrite) override;
    void AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly) override;
    std::unique_ptr<TDataItem> CreateNew(TDataObject* owner, TDataObject* parent) override;
    std::unique_ptr<TDataItem> Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash) override;
    // Also equal types.
    bool IsEqual(TDataItem* other) override;
    bool IsEquivalent(TDataItem* other, int length) override;
    // The description (1009), the URL (1010) and the type (1011).
    QString getValueAsString(TDataField* field, bool inherit) override;
    // Moved files are re-pointed here: the URL becomes the new reference.
    void updateFileref(TDataField* field, const QString& newReference) override;

    // The type from the URL: the collection root's type for the file
    // extension, "Movie" for a disc folder, else "Other"; an empty
    // description becomes the file name.
    void DetermineURLType();
    // The language key of the type's caption.
    QString LocalizedStr() const;

private:
    QString mURLType;
};

class TURLList : public TDataList {
public:
    using TDataList::TDataList;

    TDataItem* AddNew() override;
    // Nil for an empty URL; else a new link with the trimmed URL.
    TURLItem* AddURL(const QString& description, const QString& url);
    // A new link of the list's class, not added.
    virtual std::unique_ptr<TURLItem> CreateNew();
    // A link with the same description and the same URL is in the list.
    virtual bool ContainsURL(const TURLItem* link) const;
    // The URLs joined by "; ".
    QString DisplayAll() const;
    TURLItem* getItem(int index) const;
    bool IsEqual(const TURLList& other) const;
    // Every element with the tag below the element becomes a link, unless
    // the list holds its URL already; with overwrite the list is emptied first.
    void LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite) override;
};

class TTypedURLList : public TURLList {
public:
    using TURLList::TURLList;

    TDataItem* AddNew() override;
    TTypedURLItem* AddTypedURL(const QString& description, const QString& url, const QString& urlType);
    int CountForType(const QString& urlType) const;
    void ClearURLType(const QString& urlType);
    // The links of the type become copies of the other list's links of it.
    void ReplaceForType(const QString& urlType, const TTypedURLList* other);
    std::unique_ptr<TURLItem> CreateNew() override;
    // A link with the same URL is in the list (description and type aside).
    bool ContainsURL(const TURLItem* link) const override;
    // URL and description of every link, all joined by "; ".
    QString DisplayFull() const;
    QString DisplayAllURLType(const QString& urlType) const;
    TTypedURLItem* getItem(int index) const;
};
