// Field value conversion: what each kind of source field does with each kind
// of destination field when its values are copied, moved or swapped.
#include "model/cDataFields.h"

#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "model/cUserDefined.h"

#include <cmath>
#include <typeinfo>

#if __has_include("model/cCredits.h")
#include "model/cCredits.h"
// The credit code below is compiled only when this header can be found. Without it, text or
// entries sent to a credit role are dropped and TCreditDataField::ConvertField does nothing.
#define IK_HAVE_CREDITS 1
#endif
#if __has_include("model/cPartialDate.h")
#include "model/cPartialDate.h"
// Without partial dates, TDateDataField::ConvertField has no date object to read and can work only
// between user-defined values.
#define IK_HAVE_PARTIAL_DATES 1
#endif

namespace {

// Stands between a label and its text and in front of each name in NameLines; AppendedLongText
// doubles it to leave a blank line.
const QString kLineBreak = QStringLiteral("\r\n");

// The modes that respect what the destination already holds. cnSwap is in neither this group nor
// IsReplace, so the branches below deal with it separately.
bool IsFill(TConvertType mode)
{
    return mode == cnCopy || mode == cnMove;
}

// The modes that write whatever the source gives, even an empty value, which then empties the
// destination.
bool IsReplace(TConvertType mode)
{
    return mode == cnMoveOverride || mode == cnCopyOverride;
}

// Swap is not counted here because it gives the source a new value instead. Callers also check
// that the destination was written before they clear.
bool ClearsSource(TConvertType mode)
{
    return mode == cnMove || mode == cnMoveOverride;
}

// This cuts across fill and replace: cnCopy is a fill and cnCopyOverride a replace. Credit roles
// as destinations, and date-to-date conversion, accept no other modes.
bool IsCopyMode(TConvertType mode)
{
    return mode == cnCopy || mode == cnCopyOverride;
}

bool IsCreditField(const TDataField* field)
{
    return field && field->IsCreditKind();
}

// A pick-list field that is neither a credit role nor computed.
bool IsStoredPickList(const TDataField* field)
{
    return dynamic_cast<const TLookupDataField*>(field) && !IsCreditField(field) && !field->IsDynamic();
}

// An item without a root has no lists and gives null, which NamedEntry and MatchLookupItem both
// accept and pass on as "no entry".
TLookupList* ListOf(TDataItem* item, TDataField* field)
{
    TRootItem* root = item->MyRoot();
    return root ? root->LookupListFromField(field) : nullptr;
}

// Empty text gives null without a lookup, so a replace with an empty source sets the pick-list to
// no entry.
TLookupItem* NamedEntry(TLookupList* list, const QString& text)
{
    return list && !text.isEmpty() ? list->GetLookupItemByName(text) : nullptr;
}

// Appending "B" to "A" gives "A", an empty line, then "B". With an empty old value the text stands
// alone, without leading breaks.
QString AppendedLongText(const QString& old, const QString& text)
{
    return old.isEmpty() ? text : old + kLineBreak + kLineBreak + text;
}

void ClearPickListSource(TDataItem* item, TDataField* source)
{
    // A multi-value field keeps its entries in this list, so it is emptied in addition to the
    // single value reset below.
    if (TDataRefList* values = item->getValueAsLookupItemRefList(source, false))
        values->Clear();
    // A computed field is reset through its text, a stored one through its lookup entry.
    if (source->IsDynamic())
        item->setValueFromStringForField(source, QString());
    else
        item->setValueAsLookupItem(source, nullptr, nullptr, caClear);
}

// Whether the entry's class is the found entry's class or one derived from it.
bool SameKindOrDerived(TLookupItem* entry, TLookupItem* found)
{
    // typeid on a dereferenced pointer gives the object's real class, but throws on null. Both
    // pointers must be set, which MatchLookupItem checks before it calls.
    const std::type_info& kind = typeid(*found);
    if (typeid(*entry) == kind || kind == typeid(TLookupItem))
        return true;
    // Only these two classes accept derived entries through a cast; for other classes the exact
    // comparison above decides.
    if (kind == typeid(TSortLookupItem))
        return dynamic_cast<TSortLookupItem*>(entry) != nullptr;
    if (kind == typeid(TURLLookupItem))
        return dynamic_cast<TURLLookupItem*>(entry) != nullptr;
    return false;
}

// A long-text value made of the names of entries, each on a line of its own.
QString NameLines(const std::vector<TLookupItem*>& entries)
{
    // The text begins with a line break: entries A and B give break, A, break, B. Callers can
    // therefore put a label directly in front without adding a separator. No entries give an empty
    // text.
    QString text;
    for (TLookupItem* entry : entries)
        if (entry)
            text += kLineBreak + entry->DisplayString();
    return text;
}

std::vector<TLookupItem*> EntriesOf(const TDataRefList& list)
{
    // The pointers are copied out, so a caller may clear the list and still walk its former
    // entries, as the swap of two lists does.
    std::vector<TLookupItem*> entries;
    for (TDataItem* item : list)
        if (auto* entry = dynamic_cast<TLookupItem*>(item))
            entries.push_back(entry);
    return entries;
}

// A long-text destination: replace writes, fill appends; true when written.
bool WriteLongText(TDataItem* item, TDataField* destination, const QString& text, TConvertType mode)
{
    // An empty text is written too, so a replace can blank the long text, and a move then clears
    // the source.
    if (IsReplace(mode)) {
        item->setValueFromStringForField(destination, text);
        return true;
    }
    // An empty text is not appended, and the false result keeps a move from clearing its source.
    // Swap matches neither test and also ends in false.
    if (IsFill(mode) && !text.isEmpty()) {
        item->setValueFromStringForField(destination,
                                         AppendedLongText(item->getValueAsString(destination, false), text));
        return true;
    }
    return false;
}

#ifdef IK_HAVE_CREDITS
// The item's credit list when the destination takes credits of its role
// from this mode: a person list serves it and the mode copies.
TCreditList* CreditTarget(TDataItem* item, TDataField* destination, TConvertType mode)
{
    // The checks come before the clearing below, so a mode or list that does not fit leaves the
    // existing credits untouched.
    TCreditList* credits = item->getValueAsCreditList(destination, false);
    if (!credits || !IsCopyMode(mode) || !dynamic_cast<TPersonLookupList*>(ListOf(item, destination)))
        return nullptr;
    // The role is emptied here so that callers need only add. It stays empty if none of their
    // persons finds a match.
    if (mode == cnCopyOverride)
        credits->ClearRole(destination->RawID());
    return credits;
}

std::vector<TLookupItem*> PersonsOfRole(TCreditList& credits, int roleID)
{
    // Credits without a person are skipped and the order of the list is kept. A person credited
    // twice in the role appears twice.
    std::vector<TLookupItem*> persons;
    for (int i = 0; i < credits.Count(); ++i)
        if (TCreditItem* credit = credits.getItem(i); credit && credit->RoleID() == roleID && credit->Person())
            persons.push_back(credit->Person());
    return persons;
}
#endif

// A missing value object counts as empty, so a date field that was never filled in may be written
// by a plain copy.
bool IsEmptyUserValue(TUserDefinedValue* value)
{
    return !value || value->IsEmpty() || value->getStringValue().isEmpty();
}

} // namespace

// --- Shared parts ---

void TDataField::ConvertField(TDataItem*, TDataField*, TConvertType)
{
    // The base class has no conversion of its own; the source field's class decides by overriding
    // this method.
    AbstractError();
}

// The label goes only in front of long text, and only if that field asks for it. Empty text stays
// empty, otherwise a fill would append a label with nothing below it.
QString TDataField::WithLabelPrefix(TDataField* destination, const QString& text) const
{
    auto* memo = dynamic_cast<TMemoDataField*>(destination);
    if (memo && memo->AddLabelConvert() && !text.isEmpty())
        return Label_() + kLineBreak + text;
    return text;
}

// Finds the entry of the destination's list that has the same display name, so the destination
// refers to its own list's entry and not to one of the source's list. Null for a missing list or
// entry, or when the lookup finds nothing.
TLookupItem* TDataField::MatchLookupItem(TLookupList* list, TLookupItem* entry)
{
    if (!list || !entry)
        return nullptr;
    TLookupItem* found = list->GetLookupItemByName(entry->DisplayString());
    // When both fields share a list the lookup can return the very same entry, and there is
    // nothing to carry over.
    if (!found || found == entry)
        return found;
    // The sort name is carried over whenever both entries have one, even if their classes differ
    // too much for the full update below.
    auto* sortFound = dynamic_cast<TSortLookupItem*>(found);
    if (auto* sortEntry = dynamic_cast<TSortLookupItem*>(entry); sortFound && sortEntry)
        sortFound->SetSortName(sortEntry->SortName());
    // Update runs only if the source entry is at least of the found entry's class. It changes the
    // entry in the destination's list, not a copy.
    if (SameKindOrDerived(entry, found))
        found->Update(entry, TIDSet{});
    return found;
}

// Writes a value the caller has already turned into text; this object is the source field. The
// kind of destination picks the branch, and the mode decides whether an existing value is
// replaced, extended or kept. The result tells whether the destination took the value; for a
// credit role it tells only whether the mode copies.
bool TDataField::ApplyConvertedValue(TDataItem* item, TDataField* destination, const QString& text,
                                     TConvertType mode)
{
    if (!item || !destination)
        return false;
    bool written = false;
    if (IsCreditField(destination)) {
#ifdef IK_HAVE_CREDITS
        if (TCreditList* credits = CreditTarget(item, destination, mode))
            if (TLookupItem* person = NamedEntry(ListOf(item, destination), text)) {
                credits->AddCredit(destination->RawID(), person);
                item->Modify();
            }
#endif
        return IsCopyMode(mode); // the source stays as it is
    }
    if (IsStoredPickList(destination)) {
        TLookupList* list = ListOf(item, destination);
        TDataRefList* values = item->getValueAsLookupItemRefList(destination, false);
        if (mode == cnSwap) {
            // Read before the destination changes, because the source receives this text at the
            // end of the swap.
            const QString remembered = item->getValueAsString(destination, false);
            if (values)
                values->Clear();
            item->setValueAsLookupItem(destination, NamedEntry(list, text), nullptr, caReplace);
            item->setValueFromStringForField(this, remembered);
            return true;
        }
        if (IsReplace(mode)) {
            if (values)
                values->Clear();
            item->setValueAsLookupItem(destination, NamedEntry(list, text), nullptr, caReplace);
            written = true;
        } else if (!item->getValueAsLookupItem(destination, false) || values) {
            // A list destination takes a further entry even when it is already filled; a single
            // value gets here only when it is empty.
            item->setValueAsLookupItem(destination, NamedEntry(list, text), nullptr, caAdd);
            written = true;
        }
    } else if (dynamic_cast<TMemoDataField*>(destination)) {
        // Long text does not take part in swaps, so both fields stay as they are.
        if (mode == cnSwap)
            return false;
        written = WriteLongText(item, destination, text, mode);
    } else if (mode == cnSwap) {
        // The source is written first, while the destination can still be read; the source's own
        // value is already held in text. With 5 in the source and 7 in the destination, the source
        // gets 7 and then the destination 5.
        item->setValueFromStringForField(this, item->getValueAsString(destination, false));
        item->setValueFromStringForField(destination, text);
        return true;
    } else if (IsReplace(mode) || item->getValueAsString(destination, false).isEmpty()) {
        // A fill reaches this only when the destination is empty. Moving 5 onto an existing 7
        // writes nothing, so the source keeps its 5.
        item->setValueFromStringForField(destination, text);
        written = true;
    }
    // A move leaves the source alone where the destination kept its own value.
    if (ClearsSource(mode) && written)
        item->setValueFromStringForField(this, QString());
    return written;
}

// --- Values that travel as text ---

void TStringDataField::ConvertField(TDataItem* item, TDataField* destination, TConvertType mode)
{
    if (item && destination)
        ApplyConvertedValue(item, destination, WithLabelPrefix(destination, item->getValueAsString(this, true)), mode);
}

// A checked box travels as its label and any other state as empty text. In a replace mode an
// unchecked box therefore empties the destination. No label prefix is added, since the text is the
// label itself.
void TBooleanDataField::ConvertField(TDataItem* item, TDataField* destination, TConvertType mode)
{
    if (item && destination)
        ApplyConvertedValue(item, destination, item->getValueAsBool(this) == kCheckChecked ? Label_() : QString(),
                            mode);
}

void TIntegerDataField::ConvertField(TDataItem* item, TDataField* destination, TConvertType mode)
{
    if (item && destination)
        ApplyConvertedValue(item, destination, WithLabelPrefix(destination, item->getValueAsString(this, true)), mode);
}

namespace {

// A decimal text rounded to the nearest whole number, halves to the even
// neighbour; empty for an empty or unreadable text.
QString RoundedText(const QString& text)
{
    bool ok = false;
    // QString(text) makes a copy because replace changes the string in place. A decimal comma
    // becomes a point, so "2,5" gives 2 and "3,5" gives 4. "1,234.5" ends up with two points,
    // cannot be read and gives an empty text.
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? QString::number(static_cast<long long>(std::nearbyint(value))) : QString();
}

} // namespace

void TFloatDataField::ConvertField(TDataItem* item, TDataField* destination, TConvertType mode)
{
    if (!item || !destination)
        return;
    // Only a whole-number destination needs rounding; the rest get the decimal text unchanged.
    if (!dynamic_cast<TIntegerDataField*>(destination)) {
        ApplyConvertedValue(item, destination, WithLabelPrefix(destination, item->getValueAsString(this, true)), mode);
        return;
    }
    const QString number = RoundedText(item->getValueAsString(this, true));
    bool written = false;
    if (mode == cnSwap) {
        // Both directions go through RoundedText: swapping 2.5 with 7 leaves 7 in the source and 2
        // in the destination.
        item->setValueFromStringForField(this, RoundedText(item->getValueAsString(destination, false)));
        item->setValueFromStringForField(destination, number);
        return;
    }
    // The same rule as in ApplyConvertedValue. Moving 2.7 into an empty whole-number field writes
    // 3 and clears the source, so the fraction is gone.
    if (IsReplace(mode) || item->getValueAsString(destination, false).isEmpty()) {
        item->setValueFromStringForField(destination, number);
        written = true;
    }
    if (ClearsSource(mode) && written)
        item->setValueFromStringForField(this, QString());
}

// --- Dates ---

void TDateDataField::ConvertField(TDataItem* item, TDataField* destination, TConvertType mode)
{
    if (!item || !destination)
        return;
    if (!dynamic_cast<TDateDataField*>(destination)) {
        ApplyConvertedValue(item, destination, WithLabelPrefix(destination, item->getValueAsString(this, true)), mode);
        return;
    }
    // Between two date fields only the copy modes do something; moves and swaps leave both dates
    // alone.
    if (!IsCopyMode(mode))
        return;
    const bool override = mode == cnCopyOverride;
    // Ids from this bound upwards belong to user-defined fields, whose values are kept on the item
    // by field id and not as a date object of the item.
    const bool sourceUserDefined = RawID() >= kFirstUserDefinedFieldID;
    TUserDefinedValue* sourceValue = sourceUserDefined ? item->FindUserValueByID(RawID()) : nullptr;
#ifdef IK_HAVE_PARTIAL_DATES
    TPartialDate* sourceDate = item->getValueAsPartialDate(this);
    if (TPartialDate* destinationDate = item->getValueAsPartialDate(destination)) {
        // A plain copy stops at a destination that has a date. The clearing below can therefore
        // cost a value only in override mode.
        if (!override && !destinationDate->IsEmpty())
            return;
        if (sourceDate)
            sourceDate->CopyTo(*destinationDate);
        else if (sourceUserDefined) {
            if (IsEmptyUserValue(sourceValue))
                destinationDate->Clear();
            else
                destinationDate->SetFromKVXString(sourceValue->getStoredText());
        }
        item->Modify();
        return;
    }
#else
    // Keeps the shared code below compiling; being null, it sends the conversion to the
    // user-defined branch.
    void* sourceDate = nullptr;
#endif
    TRootItem* root = item->MyRoot();
    TMetaInfo* registry = root ? root->MetaInfo() : nullptr;
    // The destination has no date object at this point, so it must be user-defined. Its definition
    // is needed to create a value; without a root or a definition the copy ends here.
    TUserDefinedField* definition = registry ? registry->GetUserFieldByID(destination->RawID()) : nullptr;
    if (!definition)
        return;
    TUserDefinedValue* destinationValue = item->FindUserValueByID(destination->RawID());
    if (!override && !IsEmptyUserValue(destinationValue))
        return;
    if (sourceDate) {
#ifdef IK_HAVE_PARTIAL_DATES
        // The item may not hold a value for this field yet. The raw pointer is taken before the
        // ownership moves to the item and stays valid, because the object itself does not move.
        if (!destinationValue) {
            auto created = std::make_unique<TUserDefinedValue>(item, item, definition);
            destinationValue = created.get();
            item->UserValues().AddOwned(std::move(created));
        }
        if (sourceDate->IsEmpty())
            destinationValue->ClearValue();
        else
            destinationValue->SetValueForType(sourceDate->GetKVXString(), ftDate);
#endif
    } else if (sourceUserDefined) {
        if (!destinationValue) {
            auto created = std::make_unique<TUserDefinedValue>(item, item, definition);
            destinationValue = created.get();
            item->UserValues().AddOwned(std::move(created));
        }
        // Both sides are user-defined here, so the value is handed over directly without a detour
        // through date text.
        if (IsEmptyUserValue(sourceValue))
            destinationValue->ClearValue();
        else
            destinationValue->SetValue(sourceValue->Value());
    }
    // The value object was changed directly and not through one of the item's setters, so the item
    // is marked as changed here.
    item->Modify();
}

// --- Pick-list sources ---

void TLookupDataField::ConvertField(TDataItem* item, TDataField* destination, TConvertType mode)
{
    if (!item || !destination)
        return;
    TDataRefList* sourceValues = item->getValueAsLookupItemRefList(this, true);
    TLookupItem* single = item->getValueAsLookupItem(this, true);
    // The entries are put into one vector, whether the field holds a list or a single value. For
    // an empty single value it contains one null, which MatchLookupItem and NameLines skip; for an
    // empty list it has no elements.
    const std::vector<TLookupItem*> sourceEntries =
        sourceValues ? EntriesOf(*sourceValues) : std::vector<TLookupItem*>{single};

    if (IsCreditField(destination)) {
#ifdef IK_HAVE_CREDITS
        // CreditTarget gives null for moves and swaps, so in those modes neither field changes.
        // Entries without a matching person are left out.
        if (TCreditList* credits = CreditTarget(item, destination, mode)) {
            TLookupList* list = ListOf(item, destination);
            for (TLookupItem* entry : sourceEntries)
                if (TLookupItem* person = MatchLookupItem(list, entry))
                    credits->AddCredit(destination->RawID(), person);
            item->Modify();
        }
#endif
        return;
    }

    if (IsStoredPickList(destination)) {
        TLookupList* destinationList = ListOf(item, destination);
        TLookupList* sourceList = ListOf(item, this);
        TDataRefList* destinationValues = item->getValueAsLookupItemRefList(destination, false);
        if (sourceValues && destinationValues) {
            if (mode == cnSwap) {
                // The old entries are remembered before the list is cleared, and the source's are
                // already in sourceEntries. Each side is then matched against the other field's
                // list; an entry without a match is left out.
                const std::vector<TLookupItem*> kept = EntriesOf(*destinationValues);
                destinationValues->Clear();
                for (TLookupItem* entry : sourceEntries)
                    if (TLookupItem* match = MatchLookupItem(destinationList, entry))
                        destinationValues->Add(match);
                sourceValues->Clear();
                for (TLookupItem* entry : kept)
                    if (TLookupItem* match = MatchLookupItem(sourceList, entry))
                        sourceValues->Add(match);
            } else {
                if (IsReplace(mode))
                    destinationValues->Clear();
                for (TLookupItem* entry : sourceEntries) {
                    TLookupItem* match = MatchLookupItem(destinationList, entry);
                    // Entries already present are not added twice: filling A, B from B, C gives A,
                    // B, C.
                    if (match && destinationValues->IndexOf(match) < 0)
                        destinationValues->Add(match);
                }
                if (ClearsSource(mode))
                    sourceValues->Clear();
            }
            item->Modify();
            return;
        }
        // A list moved into a single value takes its first entry; the source
        // is cleared only when that was all it held.
        TLookupItem* first = sourceEntries.empty() ? nullptr : sourceEntries.front();
        // With three entries the first is written and the source keeps all three, even in a move;
        // with one or none the source can be cleared.
        const bool wholeSource = sourceEntries.size() <= 1;
        if (mode == cnSwap) {
            // Both forms of the old value are read before the destination is cleared: a computed
            // source takes the text, a stored one the entry matched in its own list.
            const QString destinationText = item->getValueAsString(destination, false);
            TLookupItem* destinationSingle = item->getValueAsLookupItem(destination, false);
            if (destinationValues)
                destinationValues->Clear();
            TLookupItem* match = MatchLookupItem(destinationList, first);
            if (IsDynamic())
                item->setValueFromStringForField(this, destinationText);
            else
                item->setValueAsLookupItem(this, MatchLookupItem(sourceList, destinationSingle), nullptr, caReplace);
            item->setValueAsLookupItem(destination, match, nullptr, caReplace);
            return;
        }
        bool written = false;
        if (IsReplace(mode)) {
            if (destinationValues)
                destinationValues->Clear();
            item->setValueAsLookupItem(destination, MatchLookupItem(destinationList, first), nullptr, caReplace);
            written = true;
        } else if (!item->getValueAsLookupItem(destination, false) || destinationValues) {
            // As in ApplyConvertedValue, a list destination gains the entry next to those it has,
            // while a filled single value is not touched.
            item->setValueAsLookupItem(destination, MatchLookupItem(destinationList, first), nullptr, caAdd);
            written = true;
        }
        if (ClearsSource(mode) && written && wholeSource)
            ClearPickListSource(item, this);
        return;
    }

    if (auto* memo = dynamic_cast<TMemoDataField*>(destination)) {
        if (mode == cnSwap)
            return;
        QString text;
        if (sourceValues) {
            // The names already start with a line break, so the label is put directly in front.
            // The single value below uses WithLabelPrefix, which adds the break itself.
            text = NameLines(sourceEntries);
            if (!text.isEmpty() && memo->AddLabelConvert())
                text = Label_() + text;
        } else
            text = WithLabelPrefix(destination, item->getValueAsString(this, true));
        // The order of the two tests matters: the text has to be written first, and the source is
        // cleared only if that succeeded.
        if (WriteLongText(item, destination, text, mode) && ClearsSource(mode))
            ClearPickListSource(item, this);
        return;
    }

    const QString text = item->getValueAsString(this, true);
    if (mode == cnSwap) {
        const QString destinationText = item->getValueAsString(destination, false);
        if (sourceValues)
            sourceValues->Clear();
        if (IsDynamic())
            item->setValueFromStringForField(this, text);
        else
            item->setValueAsLookupItem(this, NamedEntry(ListOf(item, this), destinationText), nullptr, caReplace);
        item->setValueFromStringForField(destination, text);
        return;
    }
    bool written = false;
    // The remaining kinds of destination take the display text, under the same rule of replacing
    // or filling an empty field.
    if (IsReplace(mode) || item->getValueAsString(destination, false).isEmpty()) {
        item->setValueFromStringForField(destination, text);
        written = true;
    }
    if (ClearsSource(mode) && written)
        ClearPickListSource(item, this);
}

// --- Credit-role sources ---

void TCreditDataField::ConvertField(TDataItem* item, TDataField* destination, TConvertType mode)
{
#ifdef IK_HAVE_CREDITS
    // A missing item or destination is folded into the same null test as a missing credit list.
    TCreditList* sourceCredits = item && destination ? item->getValueAsCreditList(this, true) : nullptr;
    if (!sourceCredits)
        return;
    // Collected before a branch below clears the role, since the credits can no longer be searched
    // for these persons afterwards.
    const std::vector<TLookupItem*> persons = PersonsOfRole(*sourceCredits, RawID());

    if (IsCreditField(destination)) {
        if (TCreditList* credits = CreditTarget(item, destination, mode)) {
            TLookupList* list = ListOf(item, destination);
            for (TLookupItem* person : persons)
                if (TLookupItem* match = MatchLookupItem(list, person))
                    credits->AddCredit(destination->RawID(), match);
            item->Modify();
        }
        return;
    }
    if (IsStoredPickList(destination)) {
        if (mode == cnSwap)
            return;
        TLookupList* list = ListOf(item, destination);
        TDataRefList* values = item->getValueAsLookupItemRefList(destination, false);
        bool written = false;
        // A fill is turned away only by a single value that is already set; an empty field or a
        // list accepts the persons.
        if (IsReplace(mode) || !item->getValueAsLookupItem(destination, false) || values) {
            if (IsReplace(mode) && values)
                values->Clear();
            for (TLookupItem* person : persons)
                item->setValueAsLookupItem(destination, MatchLookupItem(list, person), nullptr, caAdd);
            written = true;
        }
        // Only this field's role is removed, so credits of other roles stay in the shared list.
        // The list is changed directly, hence the call to Modify.
        if (ClearsSource(mode) && written) {
            sourceCredits->ClearRole(RawID());
            item->Modify();
        }
        return;
    }
    if (auto* memo = dynamic_cast<TMemoDataField*>(destination)) {
        if (mode == cnSwap)
            return;
        // The same layout as for a pick-list source: the label, if wanted, then one person on each
        // line.
        QString text = NameLines(persons);
        if (!text.isEmpty() && memo->AddLabelConvert())
            text = Label_() + text;
        if (WriteLongText(item, destination, text, mode) && ClearsSource(mode)) {
            sourceCredits->ClearRole(RawID());
            item->Modify();
        }
        return;
    }
    const QString text = item->getValueAsString(this, true);
    if (mode == cnSwap) {
        const QString destinationText = item->getValueAsString(destination, false);
        sourceCredits->ClearRole(RawID());
        if (IsDynamic())
            item->setValueFromStringForField(this, text);
        else
            item->setValueAsLookupItem(this, NamedEntry(ListOf(item, this), destinationText), nullptr, caReplace);
        item->setValueFromStringForField(destination, text);
        return;
    }
    bool written = false;
    if (IsReplace(mode) || item->getValueAsString(destination, false).isEmpty()) {
        item->setValueFromStringForField(destination, text);
        written = true;
    }
    // The role is cleared only after the names have reached the destination; a filled destination
    // in a plain move leaves the credits in place.
    if (ClearsSource(mode) && written) {
        sourceCredits->ClearRole(RawID());
        item->Modify();
    }
#else
    // Without credit lists no item holds credits: nothing to convert.
    (void)item, (void)destination, (void)mode;
#endif
}
