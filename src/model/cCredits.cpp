/*
 * Keeps credits, each a role id with a pointer to a person from the collection's pick lists, and
 * moves them through streams and XML. The role leads to the person: the root's fields give the
 * role's field, that gives a lookup list, and the list gives the person by id or name. During a
 * stream load, per-thread chains of TCreditListLoad and TCreditRolesScope spare repeated searches
 * for these. TAlmanexCreditList can hold loaded credits as one compact block; display, search and
 * save read it directly, and MakeHeldItemsNow turns it into items under one shared lock.
 */
#include "model/cCredits.h"

#include "model/ItemPool.h"
#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

namespace {

int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

TDataFieldList* FieldsOf(TRootItem* root)
{
    return root && root->MetaInfo() ? &root->MetaInfo()->FieldList() : nullptr;
}

TPersonLookupItem* AsPerson(TLookupItem* item)
{
    return item ? item->AsPersonOrNull() : nullptr;
}

QString JoinedBySemicolons(const QStringList& parts)
{
    return parts.join(QStringLiteral("; "));
}

// The text of the direct child as an integer; -1 when missing or no number.
int ChildInteger(const TXmlElement& element, const QString& tag)
{
    bool ok = false;
    const int value = GetXMLElementText(element, tag, true).toInt(&ok);
    return ok ? value : -1;
}

// One credit list's load on this thread: its credits share their owner and
// so their collection, which is found once for them all, with the scope of
// role lists open for it.
class TCreditListLoad {
public:
    // Each load puts itself on top of a per-thread chain and its destructor brings back the one
    // below, so loads must end in the reverse order of their start, as local variables do.
    explicit TCreditListLoad(const TCreditList* list) : mList(list), mPrevious(tCurrent) { tCurrent = this; }
    ~TCreditListLoad() { tCurrent = mPrevious; }
    TCreditListLoad(const TCreditListLoad&) = delete;
    TCreditListLoad& operator=(const TCreditListLoad&) = delete;

    // The load of the list that owns the credit; nil for none.
    static TCreditListLoad* For(const TCreditItem& credit)
    {
        // A credit with another owner may belong to another collection, so it must not use this
        // load's root; it gets nil and searches for itself.
        return tCurrent && tCurrent->mList == credit.Owner() ? tCurrent : nullptr;
    }
    // The credits' collection: rootOf() the first time.
    template <typename RootOf> TRootItem* Root(RootOf rootOf)
    {
        // The flag is separate from the pointer because nil is a valid answer: a root that was not
        // found is remembered too and not searched for again.
        if (!mRootKnown) {
            mRoot = rootOf();
            mRoles = TCreditRolesScope::For(mRoot);
            mRootKnown = true;
        }
        return mRoot;
    }
    // The role lists open for the collection; nil for none. After Root.
    TCreditRolesScope* Roles() const { return mRoles; }

private:
    static thread_local TCreditListLoad* tCurrent;
    const TCreditList* mList;
    TCreditListLoad* mPrevious;
    TRootItem* mRoot = nullptr;
    TCreditRolesScope* mRoles = nullptr;
    bool mRootKnown = false;
};

thread_local TCreditListLoad* TCreditListLoad::tCurrent = nullptr;
thread_local TCreditRolesScope* gCurrentRolesScope = nullptr;

} // namespace

// --- TCreditItem ---

TCreditItem::TCreditItem(TDataObject* owner, TDataObject* parent) : TDataItem(owner, parent) {}

TCreditItem::~TCreditItem() = default;

void TCreditItem::SetPerson(TPersonLookupItem* person)
{
    mPerson = person;
    // A companion is a person that this credit owns, as FullCopy makes one. It is dropped only
    // when the credit now points to someone else; dropping it while it is still the person would
    // leave mPerson dangling.
    if (TDataItem* owned = OwnedCompanion(); owned && owned != person)
        SetOwnedCompanion(nullptr);
}

TRootItem* TCreditItem::CreditRoot()
{
    // The credit's own root comes first here, while getValueAsString and
    // setValueFromStringForField prefer the current root; the order matters when both exist and
    // differ.
    TRootItem* root = MyRoot();
    return root ? root : CurrentRoot();
}

TDataField* TCreditItem::RoleField(TRootItem* root) const
{
    TDataFieldList* fields = FieldsOf(root);
    return fields ? fields->getField(mRoleID) : nullptr;
}

QString TCreditItem::GetDisplayString()
{
    return mPerson ? mPerson->DisplayString() : QString();
}

std::unique_ptr<TDataItem> TCreditItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TCreditItem>(owner, parent);
}

std::unique_ptr<TDataItem> TCreditItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TDataItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TCreditItem*>(result.get())) {
        copy->mRoleID = mRoleID;
        // Only the pointer is copied, so both credits refer to the same person; FullCopy is the
        // one that duplicates the person.
        copy->mPerson = mPerson;
    }
    return result;
}

std::unique_ptr<TDataItem> TCreditItem::FullCopy(TDataObject* owner, TDataObject* parent)
{
    std::unique_ptr<TDataItem> result = Copy(owner, parent, true, true);
    auto* copy = dynamic_cast<TCreditItem*>(result.get());
    if (copy && mPerson) {
        std::unique_ptr<TDataItem> person = mPerson->FullCopy(nullptr, nullptr);
        // Replaces the shared pointer that Copy set. The raw pointer is taken before the move on
        // the next line hands the new person to the credit, which then keeps it alive.
        copy->mPerson = dynamic_cast<TPersonLookupItem*>(person.get());
        copy->SetOwnedCompanion(std::move(person));
    }
    return result;
}

bool TCreditItem::IsEqual(TDataItem* other)
{
    auto* credit = dynamic_cast<TCreditItem*>(other);
    // Persons are compared by address: two different persons with the same name make unequal
    // credits here, though IsEquivalent may match them.
    return credit && credit->mRoleID == mRoleID && credit->mPerson == mPerson;
}

bool TCreditItem::IsEquivalent(TDataItem* other, int length)
{
    auto* credit = dynamic_cast<TCreditItem*>(other);
    return credit && credit->mRoleID == mRoleID && IsEquivalentGrid(other, length);
}

bool TCreditItem::IsEquivalentGrid(TDataItem* other, int length)
{
    auto* credit = dynamic_cast<TCreditItem*>(other);
    if (!credit)
        return false;
    // Also true when neither credit has a person; when just one of them has none, the test below
    // gives false.
    if (mPerson == credit->mPerson)
        return true;
    return mPerson && credit->mPerson && mPerson->IsEquivalent(credit->mPerson, length);
}

QString TCreditItem::getValueAsString(TDataField* field, bool inherit)
{
    // The role is the one field the credit answers itself; the others are passed on to the person
    // and are empty without one.
    if (FieldIdOf(field) == MetaFieldID::lfRole) {
        TDataField* role = RoleField(CurrentRoot() ? CurrentRoot() : MyRoot());
        return role ? role->Label_() : QString();
    }
    return mPerson ? mPerson->getValueAsString(field, inherit) : QString();
}

void TCreditItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    if (FieldIdOf(field) != MetaFieldID::lfRole) {
        if (mPerson)
            mPerson->setValueFromStringForField(field, text);
        return;
    }
    TDataFieldList* fields = FieldsOf(CurrentRoot() ? CurrentRoot() : MyRoot());
    if (!fields)
        return;
    // A name that matches no role leaves the role id as it was.
    for (int i = 0; i < fields->Count(); ++i) {
        auto* role = dynamic_cast<TCreditDataField*>(fields->getItem(i));
        if (role && role->name() == text)
            mRoleID = role->RawID(); // the last match wins
    }
}

bool TCreditItem::CanEditValue(int fieldID)
{
    if (fieldID == MetaFieldID::lfRole)
        return true;
    return mPerson && mPerson->CanEditValue(fieldID);
}

void TCreditItem::SaveToStream(TCryptWriter& writer)
{
    // Nothing at all is written, not even the base record, so the stream holds no record with a
    // role but no person.
    if (!mPerson)
        return;
    TDataItem::SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mRoleID));
    writer.WriteInteger(static_cast<std::int32_t>(mPerson->Id()));
}

void TCreditItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TDataItem::LoadFromStream(reader, baseVersion, appVersion);
    mRoleID = reader.ReadInteger();
    // Both ids are read before anything is looked up, so the reader stands at the end of the
    // credit's fields even when the role or the person is unknown.
    const int personID = reader.ReadInteger();
    // LoadHoldingCredits reads several records into one credit, so the person of the record before
    // must go; otherwise an unknown id would seem to resolve to that person.
    SetPerson(nullptr);
    const auto resolve = [this](TRootItem* root) -> TLookupList* {
        // A role is found only through a root, so when role is set, root is not nil on the next
        // line.
        TDataField* role = RoleField(root);
        return role ? root->LookupListFromField(role) : nullptr;
    };
    TLookupList* list = nullptr;
    if (TCreditListLoad* load = TCreditListLoad::For(*this)) {
        // Root has to be called before Roles, because it is the call that finds the scope.
        TRootItem* root = load->Root([this] { return CreditRoot(); });
        TCreditRolesScope* roles = load->Roles();
        list = roles ? roles->Kept(mRoleID) : nullptr;
        // Nil means that the role was not met yet, or that it had no list when last asked; both
        // cases search again.
        if (!list) {
            list = resolve(root);
            if (roles)
                roles->Keep(mRoleID, list);
        }
    } else {
        list = resolve(CreditRoot());
    }
    // An id that the list does not know, or an entry that is no person, leaves the credit without
    // a person, and the list loads then drop it.
    if (list)
        SetPerson(AsPerson(list->FindByID(personID)));
}

void TCreditItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    // The xmlMCE form carries the person alone, without "role" and "roleid".
    if (xmlType != xmlMCE) {
        TDataField* role = RoleField(CreditRoot());
        const QString idString = role ? role->IDStringValue() : QString();
        WriteXMLAttrElement(QStringLiteral("role"), role ? role->DefaultName() : QString(), QStringLiteral("id"),
                            idString, stream);
        WriteXMLElement(QStringLiteral("roleid"), idString, stream);
    }
    // The person element is written even when it stays empty, unlike in AddToXMLNode, which leaves
    // it out.
    WriteXMLLine(QStringLiteral("<person>"), stream);
    if (mPerson)
        mPerson->AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLLine(QStringLiteral("</person>"), stream);
}

void TCreditItem::AddToXMLNode(TXmlElement& element, int)
{
    TDataField* role = RoleField(CreditRoot());
    const QString idString = role ? role->IDStringValue() : QString();
    // For an unknown role both texts are empty, and the two calls then append neither "role" nor
    // "roleid".
    AddXMLChildElementWithAttribute(element, QStringLiteral("role"), role ? role->DefaultName() : QString(),
                                    QStringLiteral("id"), idString);
    AddXMLChildElement(element, QStringLiteral("roleid"), idString);
    if (mPerson) {
        TXmlElement person = element.AppendChild(QStringLiteral("person"));
        mPerson->AddToXMLNode(person, 0);
    }
}

TDataField* TCreditItem::GetRoleFieldFromXMLNode(const TXmlElement& element)
{
    TDataFieldList* fields = FieldsOf(CreditRoot());
    if (!fields)
        return nullptr;
    const QString idString = GetXMLChildAttribute(element, QStringLiteral("role"), QStringLiteral("id"));
    // When an id is given it alone decides; the role's name is not tried if the id finds nothing.
    if (!idString.isEmpty())
        return fields->FindFieldByIDString(idString);
    return fields->FindFieldByName(GetXMLElementText(element, QStringLiteral("role"), true));
}

void TCreditItem::LoadRoleAndPersonFromXML(const TXmlElement& element, bool overwrite, bool checkExisting)
{
    const TXmlElement personElement = element.FirstChildElement(QStringLiteral("person"));
    // The display name is read from the "person" child or, in the flat form without one, from the
    // credit element itself.
    const QString name = (personElement ? GetXMLElementText(personElement, QStringLiteral("displayname"), true)
                                        : GetXMLElementText(element, QStringLiteral("displayname"), true))
                             .trimmed();
    TDataField* role = GetRoleFieldFromXMLNode(element);
    // An unknown role leaves the credit untouched. A credit just made by LoadDataListFromXMLNode
    // then still has no person and is not added.
    if (!role)
        return;
    mRoleID = role->RawID();
    SetPerson(nullptr);
    TRootItem* root = CreditRoot();
    bool existed = false;
    if (TLookupList* list = root ? root->LookupListFromField(role) : nullptr) {
        // This must be settled before the next call, since it asks whether the person was in the
        // list beforehand.
        existed = checkExisting && list->FindLookupItemByName(name) != nullptr;
        SetPerson(AsPerson(list->GetLookupItemByName(name)));
    }
    if (!mPerson || !personElement)
        return;
    // A person who was there already is loaded as an update, whatever the credit's own flag says;
    // otherwise the credit's flag is passed on.
    mPerson->SetUpdating(existed ? true : Updating());
    mPerson->SetNeverOverwrite(NeverOverwrite());
    mPerson->LoadFromXMLNode(personElement, overwrite);
    // The person can be shared with other credits, so the flags set for this one load must not
    // stay on it.
    mPerson->SetUpdating(false);
    mPerson->SetNeverOverwrite(false);
}

void TCreditItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    LoadRoleAndPersonFromXML(element, overwrite, true);
}

void TCreditItem::LoadTesselFieldsFromXMLNode(const TXmlElement& element)
{
    // Overwrites the person's values and skips the search for an existing one, so only the
    // credit's own flag can mark the load as an update.
    LoadRoleAndPersonFromXML(element, true, false);
}

// --- TCreditList ---

TCreditList::TCreditList(TDataObject* owner, TDataObject* parent, int maxSize)
    : TDataList(owner, parent), mMaxSize(maxSize > 0 ? maxSize : kUnlimitedCredits)
{
}

TCreditItem* TCreditList::getItem(int index) const
{
    return static_cast<TCreditItem*>(TDataList::getItem(index));
}

int TCreditList::AddOwned(std::unique_ptr<TDataItem> item)
{
    // Every operation of the list reads its entries as credits.
    if (!item || !item->AsCreditOrNull())
        throw EData(QStringLiteral("Only credits belong in a credit list"));
    // AddNew turns this exception into nil; the other callers here let it pass.
    if (IsFull())
        throw ECreditlistLimit();
    return TDataList::AddOwned(std::move(item));
}

std::unique_ptr<TCreditItem> TCreditList::CreateNew()
{
    return std::make_unique<TCreditItem>(this, this);
}

TDataItem* TCreditList::AddNew()
{
    std::unique_ptr<TCreditItem> credit = CreateNew();
    TCreditItem* raw = credit.get();
    try {
        Add(std::move(credit));
    } catch (const ECreditlistLimit&) {
        return nullptr; // Add took the refused credit and freed it
    }
    return raw;
}

TCreditItem* TCreditList::AddCredit(int roleID, TLookupItem* person)
{
    // A pair of role and person is kept once: asking for it again returns the credit that is
    // there. This also finds a credit without a person when person is nil; otherwise nil is
    // refused below.
    if (TCreditItem* existing = FindCreditItem(roleID, person))
        return existing;
    TPersonLookupItem* newPerson = AsPerson(person);
    if (!newPerson)
        return nullptr;
    // Made only after the person is accepted, so a refused one leaves no blank credit behind in
    // the list.
    auto* credit = static_cast<TCreditItem*>(AddNew());
    if (!credit)
        return nullptr;
    credit->SetRoleID(roleID);
    credit->SetPerson(newPerson);
    return credit;
}

TCreditItem* TCreditList::FindCreditItem(int roleID, TLookupItem* person)
{
    // The static_cast relies on AddOwned, which lets nothing but credits into the list.
    for (TDataItem* item : mList)
        if (auto* credit = static_cast<TCreditItem*>(item);
            credit && credit->RoleID() == roleID && credit->Person() == person)
            return credit;
    return nullptr;
}

TPersonLookupItem* TCreditList::FindFirstByID(int roleID) const
{
    // The first credit of the role decides: if it has lost its person the result is nil, even when
    // a later credit has one.
    for (TDataItem* item : mList)
        if (auto* credit = static_cast<TCreditItem*>(item); credit && credit->RoleID() == roleID)
            return credit->Person();
    return nullptr;
}

int TCreditList::getCountForRole(int roleID) const
{
    return static_cast<int>(std::count_if(mList.begin(), mList.end(), [roleID](TDataItem* item) {
        return item && static_cast<TCreditItem*>(item)->RoleID() == roleID;
    }));
}

bool TCreditList::LookupItemUsed(int roleID, TLookupItem* person)
{
    // Nil asks whether the role is empty. If it has credits, the search below can still match one
    // that lost its person.
    if (!person && IsLookupFieldEmpty(roleID))
        return true;
    return FindCreditItem(roleID, person) != nullptr;
}

void TCreditList::IncRefCount(int roleID, int& noneCount)
{
    // Persons are counted one by one, but noneCount goes up once per list: three persons raise
    // three counts, and a role with no person, or only credits that lost theirs, adds one to
    // noneCount.
    bool counted = false;
    for (TDataItem* item : mList) {
        auto* credit = static_cast<TCreditItem*>(item);
        if (credit && credit->RoleID() == roleID && credit->Person()) {
            credit->Person()->IncRefCount();
            counted = true;
        }
    }
    if (!counted)
        ++noneCount;
}

void TCreditList::setValueAsLookupItem(int roleID, TLookupItem* newPerson, TLookupItem* oldPerson,
                                       TCreditAction action)
{
    switch (action) {
    case caAdd:
        AddCredit(roleID, newPerson);
        break;
    case caReplace:
        // Changing the credit in place keeps its position in the list. If the old person has no
        // such credit, the replace becomes an add.
        if (TCreditItem* credit = FindCreditItem(roleID, oldPerson))
            credit->SetPerson(AsPerson(newPerson));
        else
            AddCredit(roleID, newPerson);
        break;
    case caClear:
        ClearRole(roleID);
        break;
    }
}

void TCreditList::ClearRole(int roleID)
{
    // The extracted credits come back as owned items, and dropping that result frees them.
    ExtractIf([roleID](TDataItem* item) { return item && static_cast<TCreditItem*>(item)->RoleID() == roleID; });
}

void TCreditList::ReplaceCredits(int roleID, TCreditList* other)
{
    if (other == this)
        return; // the role's credits would be freed before they are copied
    ClearRole(roleID);
    if (!other)
        return;
    // The copies belong to this list but share their persons with the originals, and adding them
    // is subject to this list's size limit.
    for (TDataItem* item : *other) {
        auto* credit = static_cast<TCreditItem*>(item);
        if (credit && credit->RoleID() == roleID)
            AddOwned(credit->Copy(this, this, true, true));
    }
}

void TCreditList::ReplacePerson(int roleID, TLookupItem* oldPerson, TLookupItem* newPerson)
{
    if (!oldPerson || oldPerson == newPerson)
        return;
    const auto isOld = [roleID, oldPerson](TDataItem* item) {
        auto* credit = static_cast<TCreditItem*>(item);
        return credit && credit->RoleID() == roleID && credit->Person() == oldPerson;
    };
    // If the new person already has the role, the old credit is taken out instead of changed, so
    // the pair does not appear twice: replacing A by B in a role with A and B leaves one B.
    if (newPerson && FindCreditItem(roleID, newPerson)) {
        ExtractIf(isOld);
        return;
    }
    // A nil new person leaves the credits in the list without a person; SaveToStream later skips
    // them.
    for (TDataItem* item : mList)
        if (isOld(item))
            static_cast<TCreditItem*>(item)->SetPerson(AsPerson(newPerson));
}

bool TCreditList::RemoveCredit(TDataItem* credit)
{
    // The extracted credit is freed at the end of this expression, so the caller's pointer must
    // not be used after a true result.
    return credit && Extract(credit) != nullptr;
}

void TCreditList::ExtractRole(TLookupItemRefList& refList)
{
    const int roleID = refList.LookupFieldID();
    // The extracted credits live until the loop ends, so their persons can still be read; the
    // reference list takes the persons, not the credits.
    for (const std::unique_ptr<TDataItem>& item :
         ExtractIf([roleID](TDataItem* entry) { return entry && static_cast<TCreditItem*>(entry)->RoleID() == roleID; }))
        refList.Add(static_cast<TCreditItem*>(item.get())->Person());
}

void TCreditList::getListForRole(int, TLookupItemRefList& refList) const
{
    // The reference list's field decides which role is meant.
    const int roleID = refList.LookupFieldID();
    for (TDataItem* item : mList)
        if (auto* credit = static_cast<TCreditItem*>(item); credit && credit->RoleID() == roleID)
            refList.Add(credit->Person());
}

void TCreditList::AddRole(const TLookupItemRefList& refList)
{
    // The loop runs over a copy of the pointers, so it does not depend on the reference list
    // staying unchanged while credits are added.
    const std::vector<TDataItem*> persons(refList.begin(), refList.end());
    for (TDataItem* person : persons)
        AddCredit(refList.LookupFieldID(), dynamic_cast<TLookupItem*>(person));
}

namespace {

QString DisplayAllOf(std::span<TDataItem* const> items, int roleID)
{
    QStringList parts;
    // A roleID of -1 takes all roles. A credit without a person adds an empty part, so A, none and
    // B give "A; ; B", whereas DisplayFullName leaves such credits out.
    for (TDataItem* item : items)
        if (auto* credit = static_cast<TCreditItem*>(item); credit && (roleID == -1 || credit->RoleID() == roleID))
            parts.append(credit->DisplayString());
    return JoinedBySemicolons(parts);
}

// A credit's search text: its display text (its person's), then the
// person's sort and display names.
void AppendCreditSearchText(const QString& display, TPersonLookupItem* person, QString& text)
{
    text += display;
    if (person) {
        text += person->SortName();
        text += person->DisplayName();
    }
}

QString SearchStringOf(std::span<TDataItem* const> items)
{
    QString text;
    for (TDataItem* item : items)
        if (auto* credit = static_cast<TCreditItem*>(item))
            AppendCreditSearchText(credit->DisplayString(), credit->Person(), text);
    return text;
}

// The same texts from compact entries, which make no items: a credit shows
// its person's display text (see TCreditItem::GetDisplayString).
QString DisplayAllOf(std::span<const THeldCredits::TEntry> entries, int roleID)
{
    // This must give the same parts in the same order as the item form above, or a list's text
    // would change when its compact credits become items.
    QStringList parts;
    for (const THeldCredits::TEntry& entry : entries)
        if (roleID == -1 || entry.roleID == roleID)
            parts.append(entry.person ? entry.person->DisplayString() : QString());
    return JoinedBySemicolons(parts);
}

QString SearchStringOf(std::span<const THeldCredits::TEntry> entries)
{
    QString text;
    for (const THeldCredits::TEntry& entry : entries)
        AppendCreditSearchText(entry.person ? entry.person->DisplayString() : QString(), entry.person, text);
    return text;
}

} // namespace

QString TCreditList::DisplayAll(int roleID)
{
    return DisplayAllOf(mList, roleID);
}

QString TCreditList::DisplayFull()
{
    return DisplayAll(-1);
}

QString TCreditList::DisplayFullName()
{
    // A credit that lost its person (a replace without a new one) shows nothing.
    QStringList parts;
    for (TDataItem* item : mList)
        if (auto* credit = static_cast<TCreditItem*>(item); credit && credit->Person())
            parts.append(credit->Person()->DisplayName());
    return JoinedBySemicolons(parts);
}

QString TCreditList::GenerateSearchString()
{
    return SearchStringOf(mList);
}

void TCreditList::UpdateCredit(TCreditItem*, TCreditItem*) {}

bool TCreditList::IsEqual(TCreditList* other)
{
    if (!other || other->Count() != Count())
        return false;
    // Credits are compared place by place, so the same credits in another order are not equal, and
    // neither is a list with a null entry.
    for (int i = 0; i < Count(); ++i)
        if (!getItem(i) || !getItem(i)->IsEqual(other->getItem(i)))
            return false;
    return true;
}

void TCreditList::CopyTo(TCreditList* destination, bool copyID, bool copyHash)
{
    // Copying onto itself has to stop here, because clearing the destination would free the
    // credits about to be copied.
    if (!destination || destination == this)
        return;
    destination->ClearAndFree();
    for (TDataItem* item : mList)
        if (item)
            destination->AddOwned(item->Copy(destination->Owner(), destination, copyID, copyHash));
}

void TCreditList::Copy(TCreditList* destination)
{
    if (!destination || destination == this)
        return;
    destination->ClearAndFree();
    // Unlike CopyTo, the destination takes over this list's owner and parent, which the copies get
    // as well, and the ids are not copied.
    destination->SetOwner(mOwner);
    destination->SetParent(mParent);
    for (TDataItem* item : mList)
        if (item)
            destination->AddOwned(item->Copy(mOwner, mParent, false, true));
}

void TCreditList::SortCredits(int roleID)
{
    // Sorts one role without moving the others: the role's places are noted, its credits sorted,
    // then put back into the same places. If places 0 and 2 hold persons C and B of this role and
    // place 1 another role, the result is B at 0 and C at 2, with place 1 untouched.
    std::vector<std::size_t> places;
    std::vector<TCreditItem*> credits;
    for (std::size_t i = 0; i < mList.size(); ++i)
        if (auto* credit = static_cast<TCreditItem*>(mList[i]); credit && credit->RoleID() == roleID) {
            places.push_back(i);
            credits.push_back(credit);
        }
    if (credits.size() < 2)
        return;
    TRootItem* root = MyRoot() ? MyRoot() : CurrentRoot();
    TDataFieldList* fields = FieldsOf(root);
    TDataField* sortName = fields ? fields->getField(MetaFieldID::lfSortName) : nullptr;
    const auto comparePersons = [sortName](TPersonLookupItem* a, TPersonLookupItem* b) {
        if (a == b)
            return 0;
        if (!a || !b)
            return a ? 1 : -1; // a credit without a person first
        // The sort name field's own comparison is used when the collection has that field, plain
        // locale order of the names otherwise.
        int result = sortName ? sortName->Compare(a, b) : CompareTextLocale(a->SortName(), b->SortName());
        // Persons with the same name are ordered by id, so that the result does not depend on how
        // the list stood before.
        if (result == 0)
            result = a->Id() < b->Id() ? -1 : (a->Id() > b->Id() ? 1 : 0);
        return result;
    };
    std::stable_sort(credits.begin(), credits.end(), [&comparePersons](TCreditItem* a, TCreditItem* b) {
        return comparePersons(a->Person(), b->Person()) < 0;
    });
    for (std::size_t i = 0; i < places.size(); ++i)
        mList[places[i]] = credits[i];
    // The list was rearranged by hand, so a sort field it remembers no longer describes its order.
    VoidSortField();
}

void TCreditList::AddRoleToXMLFile(const QString& listTag, const QString& itemTag, QIODevice& stream,
                                   const TByteSet& roleIDs, TXMLType xmlType, bool idOnly)
{
    // The list's tags are written even when no credit has one of the roles.
    WriteXMLLine(QStringLiteral("<%1>").arg(listTag), stream);
    for (TDataItem* item : mList) {
        auto* credit = static_cast<TCreditItem*>(item);
        if (credit && roleIDs.Contains(credit->RoleID()))
            TDataItem::AddElementToXMLFile(itemTag, credit, stream, xmlType, idOnly);
    }
    WriteXMLLine(QStringLiteral("</%1>").arg(listTag), stream);
}

// --- TCreditRolesScope ---

TCreditRolesScope::TCreditRolesScope(TRootItem* root)
    : mRoot(root), mPrevious(gCurrentRolesScope), mEpoch(ListInfoFieldsEpoch())
{
    // Scopes nest on a thread, and the destructor restores the one before, so they must close in
    // reverse order.
    gCurrentRolesScope = this;
}

TCreditRolesScope::~TCreditRolesScope()
{
    gCurrentRolesScope = mPrevious;
}

TCreditRolesScope* TCreditRolesScope::For(const TRootItem* root)
{
    // Only the innermost scope is asked: one opened for another root hides an outer one for this
    // root until it closes.
    TCreditRolesScope* scope = gCurrentRolesScope;
    return root && scope && scope->mRoot == root ? scope : nullptr;
}

TLookupList* TCreditRolesScope::Kept(int roleID)
{
    // Compared on each call, so that a list kept under earlier field definitions is never handed
    // out after they change.
    const std::uint64_t epoch = ListInfoFieldsEpoch();
    if (epoch != mEpoch) {
        // Another info may serve the role now.
        mLists.Clear();
        mEpoch = epoch;
    }
    TLookupList* const* found = mLists.Find(roleID);
    return found ? *found : nullptr;
}

// If the epoch moved after the last Kept, the list may come from either side of the change and is
// not stored; the next Kept clears the rest.
void TCreditRolesScope::Keep(int roleID, TLookupList* list)
{
    // A role without a list is asked again: only found lists are kept.
    if (list && ListInfoFieldsEpoch() == mEpoch)
        mLists.Set(roleID, list);
}

// --- TCreditList load ---

void TCreditList::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    // Must stay alive through the call below: each credit finds it through TCreditListLoad::For
    // and so shares one search for the root.
    const TCreditListLoad load(this);
    TDataList::LoadFromStream(reader, baseVersion, appVersion);
}

void TCreditList::LoadItemFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    std::unique_ptr<TCreditItem> credit = CreateNew();
    credit->LoadFromStream(reader, baseVersion, appVersion);
    // A credit whose role or person this collection does not know is dropped.
    if (credit->Person())
        Add(std::move(credit));
}

void TCreditList::LoadDataListFromXMLNode(const TXmlElement& element, const QString& itemTag, bool overwrite)
{
    // Without overwrite the present credits stay and those of the element are added to them.
    if (overwrite)
        ClearAndFree();
    for (const TXmlElement& child : element.ChildElements(itemTag)) {
        // The list's flags are lent to the credit for the load, because the credit passes them on
        // to its person; they are cleared again below.
        std::unique_ptr<TCreditItem> credit = CreateNew();
        credit->SetUpdating(Updating());
        credit->SetNeverOverwrite(NeverOverwrite());
        credit->LoadFromXMLNode(child, overwrite);
        credit->SetUpdating(false);
        credit->SetNeverOverwrite(false);
        if (!credit->Person())
            continue;
        // A credit with the same role and an equivalent person is not added twice. The new one
        // goes to UpdateCredit, which does nothing in this class, and is then freed.
        if (auto* existing = dynamic_cast<TCreditItem*>(FindEquivalent(credit.get()))) {
            UpdateCredit(credit.get(), existing);
            continue;
        }
        Add(std::move(credit));
    }
}

// --- TAlmanexCredit ---

std::unique_ptr<TDataItem> TAlmanexCredit::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TAlmanexCredit>(owner, parent);
}

std::unique_ptr<TDataItem> TAlmanexCredit::Copy(TDataObject* owner, TDataObject* parent, bool copyID, bool copyHash)
{
    std::unique_ptr<TDataItem> result = TCreditItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TAlmanexCredit*>(result.get()))
        copy->mSequence = mSequence;
    return result;
}

bool TAlmanexCredit::IsEqual(TDataItem* other)
{
    auto* credit = dynamic_cast<TAlmanexCredit*>(other);
    return credit && TCreditItem::IsEqual(other) && credit->mSequence == mSequence;
}

QString TAlmanexCredit::getValueAsString(TDataField* field, bool inherit)
{
    if (FieldIdOf(field) == MetaFieldID::lfSequence)
        return QString::number(mSequence);
    return TCreditItem::getValueAsString(field, inherit);
}

void TAlmanexCredit::SaveToStream(TCryptWriter& writer)
{
    // Repeats the test of TCreditItem::SaveToStream. Without it a credit with no person would
    // write a lone sequence number, and the next read would take it for the start of a record.
    if (!mPerson)
        return;
    TCreditItem::SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mSequence));
}

void TAlmanexCredit::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TCreditItem::LoadFromStream(reader, baseVersion, appVersion);
    // Files before 340 hold no sequence, so nothing may be read for it;
    // TAlmanexCreditList::LoadFromStream numbers those credits afterwards.
    if (baseVersion >= 340)
        mSequence = reader.ReadInteger();
}

void TAlmanexCredit::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TCreditItem::AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLIntElement(QStringLiteral("sequence"), mSequence, stream);
}

void TAlmanexCredit::AddToXMLNode(TXmlElement& element, int level)
{
    TCreditItem::AddToXMLNode(element, level);
    AddXMLChildElement(element, QStringLiteral("sequence"), QString::number(mSequence));
}

void TAlmanexCredit::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TCreditItem::LoadFromXMLNode(element, overwrite);
    // A missing sequence, or one that is not a number, becomes -1.
    mSequence = ChildInteger(element, QStringLiteral("sequence"));
}

// --- THeldCredits ---

std::size_t THeldCredits::BlockSize(std::size_t count)
{
    // The header and its entries share one allocation. Make and Free must both take the size from
    // here, so that the pool gets back the size it gave out.
    return sizeof(THeldCredits) + count * sizeof(TEntry);
}

THeldCredits* THeldCredits::Make(std::span<const TEntry> entries, bool dirty)
{
    void* block = ItemPool::Allocate(BlockSize(entries.size()));
    auto* held = new (block) THeldCredits(static_cast<std::uint32_t>(entries.size()), dirty);
    // The entries start right behind the header, at held + 1, which is where they are laid out in
    // raw memory; no constructor runs for them.
    std::copy(entries.begin(), entries.end(), reinterpret_cast<TEntry*>(held + 1));
    return held;
}

// The block goes back to the pool without running destructors, so neither the header nor an entry
// may own anything; the persons belong to others.
void THeldCredits::Free(THeldCredits* held) noexcept
{
    if (held)
        ItemPool::Free(held, BlockSize(held->mCount));
}

// --- TAlmanexCreditList ---

namespace {

// Credits become items once per list, and a count over many items may ask
// from several threads (each for its own items); a save may read the
// compact form meanwhile. One lock for all lists: it is taken rarely.
std::mutex& HeldCreditsLock()
{
    static std::mutex lock;
    return lock;
}

// Whether the credit just read holds nothing its compact entry cannot: no
// hash, cover size or user values, and a stored id. Such a credit can also
// take the next record: the read sets everything else it holds.
bool HoldsOnlyCompactState(const TCreditItem& credit)
{
    return !credit.HasExtras() && credit.HoldsNoUserValues() && credit.RawID() != -1;
}

} // namespace

TAlmanexCreditList::~TAlmanexCreditList()
{
    FreeHeld();
}

void TAlmanexCreditList::FreeHeld() noexcept
{
    // Exchanging the pointer lets just one caller get the block and free it. The lock is not
    // taken, so no other thread may be reading this list's block at that time.
    THeldCredits::Free(mHeld.exchange(nullptr, std::memory_order_acq_rel));
}

std::unique_ptr<TCreditItem> TAlmanexCreditList::CreditOf(const THeldCredits::TEntry& entry, bool dirty)
{
    // Rebuilds the item from all that an entry holds. The dirty flag is not in the entry: the
    // block has one for all its credits, so the caller passes it in.
    std::unique_ptr<TCreditItem> credit = CreateNew();
    credit->SetRawID(entry.id);
    credit->SetIndex(entry.index);
    credit->SetDirty(dirty);
    credit->SetRoleID(entry.roleID);
    credit->SetPerson(entry.person);
    // Only lists whose credits are online credits hold any (see the load).
    static_cast<TAlmanexCredit&>(*credit).SetSequence(entry.sequence);
    return credit;
}

void TAlmanexCreditList::MakeHeldItemsNow() const
{
    const std::lock_guard lock(HeldCreditsLock());
    // Read again under the lock, because another thread may have made the items while this one
    // waited; then there is nothing left to do.
    THeldCredits* held = mHeld.load(std::memory_order_acquire);
    if (!held)
        return;
    // The same credits as the load would have made: no member changed, so
    // nothing is told and no version moves on.
    auto& self = const_cast<TAlmanexCreditList&>(*this);
    // The items go straight into the list and not through Add, so the size limit is not tested
    // again.
    self.mList.reserve(self.mList.size() + held->Entries().size());
    for (const THeldCredits::TEntry& entry : held->Entries())
        self.mList.push_back(self.CreditOf(entry, held->Dirty()).release());
    // Stored only after the list is filled: a thread that reads the null with acquire order also
    // sees the finished items. The block is freed after that.
    mHeld.store(nullptr, std::memory_order_release);
    THeldCredits::Free(held);
}

// Passes the compact entries to read and returns its text. When held comes back false the empty
// text means nothing, and the caller must build it from the items.
template <typename Read> QString TAlmanexCreditList::ReadHeld(Read read, bool& held)
{
    // Lists made items of (most, once anything asked) need no lock: the
    // quick search's threads read every comic's credits.
    held = HoldsCompactCredits();
    if (!held)
        return QString();
    // The entries are copied under the lock and read outside it, so that
    // threads reading many lists do not wait for each other's texts.
    std::vector<THeldCredits::TEntry> entries;
    {
        const std::lock_guard lock(HeldCreditsLock());
        // The test above ran without the lock, so the block may have become items since; only this
        // read decides.
        const THeldCredits* compact = mHeld.load(std::memory_order_acquire);
        held = compact != nullptr;
        if (!held)
            return QString();
        entries.assign(compact->Entries().begin(), compact->Entries().end());
    }
    return read(std::span<const THeldCredits::TEntry>(entries));
}

QString TAlmanexCreditList::DisplayAll(int roleID)
{
    bool held = false;
    QString text = ReadHeld([roleID](std::span<const THeldCredits::TEntry> entries) { return DisplayAllOf(entries, roleID); }, held);
    // An empty text can be a true result, so held decides and not the text.
    return held ? text : TCreditList::DisplayAll(roleID);
}

QString TAlmanexCreditList::GenerateSearchString()
{
    bool held = false;
    QString text = ReadHeld([](std::span<const THeldCredits::TEntry> entries) { return SearchStringOf(entries); }, held);
    return held ? text : TCreditList::GenerateSearchString();
}

void TAlmanexCreditList::ClearAndFree()
{
    // Without this, a cleared list would get its old credits back as soon as the block was made
    // into items.
    FreeHeld();
    TCreditList::ClearAndFree();
}

// Collects records as compact entries until one does not fit, then goes on with items. If five
// records fit and the sixth has user values, the five entries become items first, which keeps the
// order, and the sixth and all later ones are added as items.
void TAlmanexCreditList::LoadHoldingCredits(TCryptReader& reader, int baseVersion, int appVersion)
{
    const TCreditListLoad load(this);
    thread_local std::vector<THeldCredits::TEntry> entries;
    // The buffer is kept per thread to reuse its memory, and a load that ends with compact credits
    // leaves its entries in it, so it is emptied here.
    entries.clear();
    bool holding = true;
    bool dirty = false;
    // One credit reads record after record while they fit the compact form.
    std::unique_ptr<TCreditItem> credit;
    const TAlmanexCredit* online = nullptr;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        if (!credit) {
            credit = CreateNew();
            // Nil for a list that makes another kind of credit; none of its records then count as
            // compact and all become items.
            online = dynamic_cast<const TAlmanexCredit*>(credit.get());
        }
        credit->LoadFromStream(reader, baseVersion, appVersion);
        const bool compact = online && HoldsOnlyCompactState(*credit);
        // A credit whose role or person this collection does not know is dropped.
        if (!credit->Person()) {
            // A dropped credit with more than compact state cannot take the next record, as its
            // extras might be left over in it.
            if (!compact)
                credit.reset();
            continue;
        }
        if (holding) {
            // The block has a single dirty flag, taken from the first credit kept; a later credit
            // that differs ends the compact form.
            if (entries.empty())
                dirty = credit->Dirty();
            if (compact && credit->Dirty() == dirty) {
                // The entry copies the values, so the credit itself stays free to read the next
                // record.
                entries.push_back({credit->Person(), credit->RawID(), credit->index(), credit->RoleID(),
                                   online->Sequence()});
                continue;
            }
            // This credit needs an item: the ones before it become items too.
            holding = false;
            for (const THeldCredits::TEntry& entry : entries)
                Add(CreditOf(entry, dirty));
            entries.clear();
        }
        // The move leaves credit null, so the next round makes a new one.
        Add(std::move(credit));
    }
    reader.ReadListEnd();
    // Stored only when no credit became an item, so the list has either the block or items, never
    // both from this load.
    if (holding && !entries.empty())
        mHeld.store(THeldCredits::Make(entries, dirty), std::memory_order_release);
    mList.shrink_to_fit();
}

TAlmanexCredit* TAlmanexCreditList::getItem(int index) const
{
    // Nil for a plain credit that was copied into this list, so callers have to test the result.
    return dynamic_cast<TAlmanexCredit*>(TCreditList::getItem(index));
}

std::unique_ptr<TCreditItem> TAlmanexCreditList::CreateNew()
{
    return std::make_unique<TAlmanexCredit>(this, this);
}

bool TAlmanexCreditList::IsCustom()
{
    // The checked flag wins. Otherwise the list counts as custom when its owner is an item that is
    // not linked; an owner that is no item gives false.
    if (mCustom == cbChecked)
        return true;
    auto* item = dynamic_cast<TDataItem*>(mOwner);
    return item && !item->IsLinked();
}

void TAlmanexCreditList::SortBySequenceNumbers()
{
    // Plain credits copied into an online list have no sequence.
    const auto sequence = [](TDataItem* item) {
        auto* credit = dynamic_cast<TAlmanexCredit*>(item);
        return credit ? credit->Sequence() : -1;
    };
    // Credits without a sequence count as -1 and so come before those numbered from 1.
    SortWith([&sequence](TDataItem* a, TDataItem* b) {
        const int sa = sequence(a);
        const int sb = sequence(b);
        return sa < sb ? -1 : (sa > sb ? 1 : 0);
    });
    VoidSortField();
}

void TAlmanexCreditList::UpdateSequenceNumbers()
{
    // Numbers follow the places and start at 1. A plain credit is passed over but still uses up
    // its number: if the second of three is plain, the others get 1 and 3.
    for (int i = 0; i < Count(); ++i)
        if (TAlmanexCredit* credit = getItem(i))
            credit->SetSequence(i + 1);
}

void TAlmanexCreditList::CopyTo(TCreditList* destination, bool copyID, bool copyHash)
{
    TCreditList::CopyTo(destination, copyID, copyHash);
    // A plain destination has no such flag and gets the credits alone.
    if (auto* online = dynamic_cast<TAlmanexCreditList*>(destination))
        online->mCustom = mCustom;
}

bool TAlmanexCreditList::IsEqual(TCreditList* other)
{
    auto* online = dynamic_cast<TAlmanexCreditList*>(other);
    // A plain credit list is never equal to this kind, even with the same credits.
    return online && online->mCustom == mCustom && TCreditList::IsEqual(other);
}

void TAlmanexCreditList::SaveToStream(TCryptWriter& writer)
{
    if (HoldsCompactCredits()) {
        const std::lock_guard lock(HeldCreditsLock());
        // Asked again under the lock, as the block may have become items after the first test; in
        // that case the items are written below.
        if (const THeldCredits* held = mHeld.load(std::memory_order_acquire)) {
            // Each entry written by a credit made for the moment: the record
            // is the one an item writes.
            writer.WriteListBegin();
            for (const THeldCredits::TEntry& entry : held->Entries())
                CreditOf(entry, held->Dirty())->SaveToStream(writer);
            writer.WriteListEnd();
            // Any state but checked is written as false and comes back as unchecked. The item path
            // below writes the same flag, so both forms give the same stream.
            writer.WriteBoolean(mCustom == cbChecked);
            return;
        }
    }
    TCreditList::SaveToStream(writer);
    writer.WriteBoolean(mCustom == cbChecked);
}

void TAlmanexCreditList::LoadFromStreamHoldingCredits(TCryptReader& reader, int baseVersion, int appVersion)
{
    // Older files number the sequences after the load (and older character
    // lists have a form of their own); a list read into one that has credits
    // already keeps items.
    if (baseVersion < 340 || !mList.empty() || HoldsCompactCredits()) {
        LoadFromStream(reader, baseVersion, appVersion);
        return;
    }
    LoadHoldingCredits(reader, baseVersion, appVersion);
    // The flag stands behind the list in the stream, so it can be read only now; the test above
    // has already made sure that the version has one.
    mCustom = reader.ReadBoolean() ? cbChecked : cbUnchecked;
}

void TAlmanexCreditList::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TCreditList::LoadFromStream(reader, baseVersion, appVersion);
    // The flag came with version 340, as the stored sequences did; for older files mCustom stays
    // as it is and the credits are numbered by their places.
    if (baseVersion >= 340)
        mCustom = reader.ReadBoolean() ? cbChecked : cbUnchecked;
    else
        UpdateSequenceNumbers();
}

