#pragma once
// Pre-fill and automatic fields: the value holders of a pre-fill set's
// entries, their XML element form, and how a set is put into a new item.
// The collection root owns one TAddAutoFields; products may derive from it
// for holders of their own.
#include <QString>
#include <memory>

class TDataField;
class TDataItem;
class TPrefillField;
class TPrefillFieldRefList;
class TXmlElement;

// The value of one pre-filled field as text: a name or comma-separated
// names for pick-list fields, a number, an index into an enumerated field's
// descriptions, "1" for yes, the stored form of a partial date.
class TAddAutoField {
public:
    virtual ~TAddAutoField() = default;
    virtual void CopyTo(TAddAutoField& other) const;
    // The direct child "value" (empty when missing).
    virtual void LoadFromXmlNode(const TXmlElement& element);
    // A child "value", only when the text is not empty.
    virtual void AddToXmlNode(TXmlElement& element) const;

    QString mValue;
};

// The holder of a date field: checked fills in today's date; unchecked and
// grayed (a new holder) use the value text.
class TAddAutoDateField : public TAddAutoField {
public:
    void CopyTo(TAddAutoField& other) const override;
    // "usenow" checked only for the exact text "1".
    void LoadFromXmlNode(const TXmlElement& element) override;
    void AddToXmlNode(TXmlElement& element) const override;

    int mUseNow = 2; // check-box state, grayed when new
};

class TAddAutoFields {
public:
    virtual ~TAddAutoFields() = default;
    // Nil for nil; a date holder for a date field; a plain holder otherwise.
    virtual std::unique_ptr<TAddAutoField> CreateAutoField(TDataField* field);
    // Puts one entry into the item; nothing without item, entry or holder.
    virtual void ApplyAutoField(TDataItem* item, TPrefillField* entry);
    // Every entry of the set whose field the item can edit, in order.
    void Apply(TDataItem* item, const TPrefillFieldRefList* prefillSet);
    // The same with the collection's current pre-fill set (the root's source).
    void Apply(TDataItem* item);
};

// The parts of comma-separated text in which only commas separate, each
// trimmed; a part in double quotes keeps its commas (the quotes go).
QStringList SplitPrefillNames(const QString& text);
