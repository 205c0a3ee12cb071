/*
 * Turns the stored text of pre-filled fields into values of an item, and keeps those texts in XML.
 * The set form of Apply walks the entries and passes those the item can edit to ApplyAutoField,
 * which picks a conversion by the field's dynamic type. Pick-list and user-defined date values
 * also need the item's collection root, and are left alone without one. Text that can't be
 * resolved, such as an unknown name or an index out of range, leaves the item's value as it was.
 */
#include "model/cPrefill.h"

#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/cVellorPrefs.h"

#include <cmath>

#if __has_include("model/cPartialDate.h")
#include "model/cPartialDate.h"
// Without this macro ApplyBuiltInPrefillDate does nothing, so built-in date fields are not
// pre-filled.
#define IK_HAVE_PARTIAL_DATES 1
#endif

// --- Holders ---

void TAddAutoField::CopyTo(TAddAutoField& other) const
{
    other.mValue = mValue;
}

void TAddAutoField::LoadFromXmlNode(const TXmlElement& element)
{
    const TXmlElement value = element.FirstChildElement(QStringLiteral("value"));
    // A missing element clears the text, so a holder loaded a second time keeps nothing from the
    // first.
    mValue = value ? value.Text() : QString();
}

void TAddAutoField::AddToXmlNode(TXmlElement& element) const
{
    if (!mValue.isEmpty())
        element.AppendChild(QStringLiteral("value")).AppendText(mValue);
}

void TAddAutoDateField::CopyTo(TAddAutoField& other) const
{
    TAddAutoField::CopyTo(other);
    // A plain holder has no check-box state, so copying into one carries over the text alone.
    if (auto* date = dynamic_cast<TAddAutoDateField*>(&other))
        date->mUseNow = mUseNow;
}

void TAddAutoDateField::LoadFromXmlNode(const TXmlElement& element)
{
    TAddAutoField::LoadFromXmlNode(element);
    const TXmlElement useNow = element.FirstChildElement(QStringLiteral("usenow"));
    // A missing element also gives unchecked, not the grayed state of a new holder.
    mUseNow = useNow && useNow.Text() == QLatin1String("1") ? kCheckChecked : kCheckUnchecked;
}

void TAddAutoDateField::AddToXmlNode(TXmlElement& element) const
{
    TAddAutoField::AddToXmlNode(element);
    // Written in either case; grayed is stored as "0" and so comes back as unchecked.
    element.AppendChild(QStringLiteral("usenow"))
        .AppendText(mUseNow == kCheckChecked ? QStringLiteral("1") : QStringLiteral("0"));
}

// --- Applying ---

QStringList SplitPrefillNames(const QString& text)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (const QChar c : text) {
        // Quotes only switch the state and are not copied: Smith, "Lee, Ann" gives the two parts
        // Smith and Lee, Ann. After an unclosed quote the rest of the text stays one part.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted) {
            parts << part.trimmed();
            part.clear();
        } else
            part += c;
    }
    // The last part has no comma after it. Empty text therefore gives one empty part, not an empty
    // list, and callers have to skip empty names.
    parts << part.trimmed();
    return parts;
}

std::unique_ptr<TAddAutoField> TAddAutoFields::CreateAutoField(TDataField* field)
{
    if (!field)
        return nullptr;
    if (dynamic_cast<TDateDataField*>(field))
        return std::make_unique<TAddAutoDateField>();
    return std::make_unique<TAddAutoField>();
}

namespace {

void ApplyLookupValue(TDataItem& item, TDataField* field, const QString& text)
{
    TRootItem* root = item.MyRoot();
    TLookupList* list = root ? root->LookupListFromField(field) : nullptr;
    if (text.isEmpty() || !list)
        return;
    // A field with a reference list takes several names, added to those already there. Names not
    // in the pick list and entries already referenced are skipped.
    if (TDataRefList* values = item.getValueAsLookupItemRefList(field, true)) {
        for (const QString& name : SplitPrefillNames(text)) {
            TLookupItem* entry = name.isEmpty() ? nullptr : list->GetLookupItemByName(name);
            if (entry && values->IndexOf(entry) < 0)
                values->Add(entry);
        }
        return;
    }
    // A single-value field looks up the whole text, so commas and quotes count as part of the
    // name.
    if (TLookupItem* entry = list->GetLookupItemByName(text))
        item.setValueAsLookupItem(field, entry, nullptr, caReplace);
}

void ApplyEnumeratedValue(TDataItem& item, TEnumeratedDataField* field, const QString& text)
{
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    // toInt returns 0 on failure, so without ok a text like "abc" would choose the first
    // description. With three descriptions "2" sets the last one and "3" is ignored.
    if (ok && index >= 0 && index < field->DescriptionCount())
        item.setValueFromStringForField(field, field->getDescription(index));
}

// A built-in date field: today's date, or the stored form of the value text.
void ApplyBuiltInPrefillDate(TDataItem& item, TDataField* field, bool useNow, const QString& text)
{
#ifdef IK_HAVE_PARTIAL_DATES
    TPartialDate* date = item.getValueAsPartialDate(field);
    if (!date)
        return;
    // The floor drops the time of day, the fraction of the number. Today's date wins over any text
    // the holder also has.
    if (useNow)
        date->SetExactDate(std::floor(NowDateTime()));
    else if (!text.isEmpty())
        date->SetFromKVXString(text);
#else
    (void)item, (void)field, (void)useNow, (void)text;
#endif
}

void ApplyUserDefinedDate(TDataItem& item, TDataField* field, const QString& text)
{
    TRootItem* root = item.MyRoot();
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    if (text.isEmpty() || !registry)
        return;
    TUserDefinedValue* value = item.FindUserValueByID(field->RawID());
    if (!value) {
        TUserDefinedField* definition = registry->GetUserFieldByID(field->RawID());
        if (!definition)
            return;
        // The value is made only when the item has none yet and the field's definition is known.
        // The raw pointer is taken first because the move into the item's list empties created.
        auto created = std::make_unique<TUserDefinedValue>(&item, &item, definition);
        value = created.get();
        item.UserValues().AddOwned(std::move(created));
    }
    value->SetValueForType(text, ftDate);
}

} // namespace

void TAddAutoFields::ApplyAutoField(TDataItem* item, TPrefillField* entry)
{
    TAddAutoField* holder = entry ? entry->FieldData() : nullptr;
    TDataField* field = entry ? entry->Field() : nullptr;
    if (!item || !holder || !field)
        return;
    const QString& text = holder->mValue;
    if (dynamic_cast<TLookupDataField*>(field)) {
        ApplyLookupValue(*item, field, text);
    } else if (dynamic_cast<TBooleanDataField*>(field)) {
        // Unlike the other kinds, a boolean field is set even for empty text: anything but "1"
        // writes an empty string.
        item->setValueFromStringForField(field, text == QLatin1String("1") ? UserYesText() : QString());
    } else if (auto* enumerated = dynamic_cast<TEnumeratedDataField*>(field)) {
        ApplyEnumeratedValue(*item, enumerated, text);
    } else if (dynamic_cast<TFloatDataField*>(field) || dynamic_cast<TIntegerDataField*>(field) ||
               dynamic_cast<TStringDataField*>(field)) {
        if (!text.isEmpty())
            item->setValueFromStringForField(field, text);
    } else if (dynamic_cast<TDateDataField*>(field)) {
        auto* date = dynamic_cast<TAddAutoDateField*>(holder);
        // A plain holder on a date field has no check-box state to read, so the entry is skipped.
        if (!date)
            return;
        if (field->RawID() < kFirstUserDefinedFieldID)
            ApplyBuiltInPrefillDate(*item, field, date->mUseNow == kCheckChecked, text);
        else
            ApplyUserDefinedDate(*item, field, text); // the current date is not offered for these
    }
}

void TAddAutoFields::Apply(TDataItem* item, const TPrefillFieldRefList* prefillSet)
{
    if (!item || !prefillSet)
        return;
    for (int i = 0; i < prefillSet->Count(); ++i) {
        TPrefillField* entry = prefillSet->getItem(i);
        if (entry && entry->Field() && item->CanEditValue(entry->Field()->RawID()))
            ApplyAutoField(item, entry);
    }
}

void TAddAutoFields::Apply(TDataItem* item)
{
    TRootItem* root = item ? item->MyRoot() : nullptr;
    // An item without a root of its own uses the current collection's pre-fill set. A null item
    // also gets here, and the other Apply then returns at once.
    if (!root)
        root = CurrentRoot();
    if (root)
        Apply(item, root->CurrentPrefillSet());
}
