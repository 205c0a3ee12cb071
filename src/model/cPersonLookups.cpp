#include "model/cPersonLookups.h"

#include "model/XmlValues.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"

#include <QJsonObject>

namespace {

int FieldIdOf(const TDataField* field)
{
    return field ? field->RawID() : -1;
}

QString ChildText(const TXmlElement& element, const QString& tag)
{
    return GetXMLElementText(element, tag, true);
}

} // namespace

// --- TLoanerLookupItem ---

std::unique_ptr<TDataItem> TLoanerLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TLoanerLookupItem>(owner, parent);
}

std::unique_ptr<TDataItem> TLoanerLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID,
                                                    bool copyHash)
{
    std::unique_ptr<TDataItem> result = TPersonLookupItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TLoanerLookupItem*>(result.get())) {
        copy->mEmail = mEmail;
        copy->mAddress = mAddress;
    }
    return result;
}

void TLoanerLookupItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    TPersonLookupItem::CopyFrom(source, copyID, copyHash);
    if (auto* loaner = dynamic_cast<TLoanerLookupItem*>(source)) {
        mEmail = loaner->mEmail;
        mAddress = loaner->mAddress;
    }
}

QString TLoanerLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    switch (FieldIdOf(field)) {
    case MetaFieldID::lfLoanEmail: return mEmail;
    case MetaFieldID::lfLoanAddress: return mAddress;
    default: return TPersonLookupItem::getValueAsString(field, inherit);
    }
}

void TLoanerLookupItem::setValueFromStringForField(TDataField* field, const QString& text)
{
    switch (FieldIdOf(field)) {
    case MetaFieldID::lfLoanEmail: mEmail = text; break;
    case MetaFieldID::lfLoanAddress: mAddress = text; break;
    default: TPersonLookupItem::setValueFromStringForField(field, text); break;
    }
}

bool TLoanerLookupItem::CanEditValue(int fieldID)
{
    return fieldID == MetaFieldID::lfLoanEmail || fieldID == MetaFieldID::lfLoanAddress || TPersonLookupItem::CanEditValue(fieldID);
}

void TLoanerLookupItem::Update(TDataItem* source, const TIDSet& clearIDs)
{
    TPersonLookupItem::Update(source, clearIDs);
    auto* loaner = dynamic_cast<TLoanerLookupItem*>(source);
    if (!loaner)
        return;
    if (!loaner->mEmail.isEmpty())
        mEmail = loaner->mEmail;
    if (!loaner->mAddress.isEmpty())
        mAddress = loaner->mAddress;
}

bool TLoanerLookupItem::IsEquivalent(TDataItem* other, int length)
{
    bool result = TPersonLookupItem::IsEquivalent(other, length);
    if (auto* loaner = dynamic_cast<TLoanerLookupItem*>(other))
        result = result && SameTextTrimmed(mEmail, loaner->mEmail, length) &&
                 SameTextTrimmed(mAddress, loaner->mAddress, length);
    return result;
}

void TLoanerLookupItem::SaveToStream(TCryptWriter& writer)
{
    TPersonLookupItem::SaveToStream(writer);
    writer.WriteStringCrypted(mEmail);
    writer.WriteStringCrypted(mAddress);
}

void TLoanerLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TPersonLookupItem::LoadFromStream(reader, baseVersion, appVersion);
    if (baseVersion >= 190) {
        mEmail = reader.ReadStringCrypted();
        mAddress = reader.ReadStringCrypted();
    }
}

void TLoanerLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TPersonLookupItem::AddToXMLFile(stream, xmlType, idOnly);
    if (idOnly)
        return;
    WriteXMLElement(QStringLiteral("email"), getValueAsStringByID(MetaFieldID::lfLoanEmail, true), stream);
    WriteXMLElement(QStringLiteral("address"), getValueAsStringByID(MetaFieldID::lfLoanAddress, true), stream);
}

void TLoanerLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TPersonLookupItem::AddToXMLNode(element, level);
    if (!mEmail.isEmpty())
        AddXMLChildElement(element, QStringLiteral("email"), mEmail);
    if (!mAddress.isEmpty())
        AddXMLChildElement(element, QStringLiteral("address"), mAddress);
}

void TLoanerLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TPersonLookupItem::LoadFromXMLNode(element, overwrite);
    if (overwrite || mEmail.isEmpty())
        mEmail = ChildText(element, QStringLiteral("email"));
    if (overwrite || mAddress.isEmpty())
        mAddress = ChildText(element, QStringLiteral("address"));
}

// --- TLoanerLookupList ---

std::unique_ptr<TLookupItem> TLoanerLookupList::CreateItem()
{
    return std::make_unique<TLoanerLookupItem>(this, this);
}

TLoanerLookupItem* TLoanerLookupList::getItem(int index) const
{
    return dynamic_cast<TLoanerLookupItem*>(TPersonLookupList::getItem(index));
}

TLoanerLookupItem* TLoanerLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TLoanerLookupItem*>(TLookupList::GetLookupItemByName(name));
}

// --- TAlmanexPersonLookupItem ---

void TAlmanexPersonLookupItem::Init()
{
    TPersonLookupItem::Init();
    mAlmanexId = -1;
}

std::unique_ptr<TDataItem> TAlmanexPersonLookupItem::CreateNew(TDataObject* owner, TDataObject* parent)
{
    return std::make_unique<TAlmanexPersonLookupItem>(owner, parent);
}

std::unique_ptr<TDataItem> TAlmanexPersonLookupItem::Copy(TDataObject* owner, TDataObject* parent, bool copyID,
                                                           bool copyHash)
{
    std::unique_ptr<TDataItem> result = TPersonLookupItem::Copy(owner, parent, copyID, copyHash);
    if (auto* copy = dynamic_cast<TAlmanexPersonLookupItem*>(result.get()); copy && copyHash)
        copy->mAlmanexId = mAlmanexId;
    return result;
}

void TAlmanexPersonLookupItem::CopyFrom(TDataItem* source, bool copyID, bool copyHash)
{
    auto* person = dynamic_cast<TAlmanexPersonLookupItem*>(source);
    if (!person)
        return;
    TPersonLookupItem::CopyFrom(source, copyID, copyHash);
    mAlmanexId = person->mAlmanexId;
}

int TAlmanexPersonLookupItem::getValueAsInteger(TDataField* field)
{
    return FieldIdOf(field) == MetaFieldID::lfAlmanexId ? mAlmanexId : TPersonLookupItem::getValueAsInteger(field);
}

QString TAlmanexPersonLookupItem::getValueAsString(TDataField* field, bool inherit)
{
    return FieldIdOf(field) == MetaFieldID::lfAlmanexId ? QString::number(mAlmanexId)
                                               : TPersonLookupItem::getValueAsString(field, inherit);
}

void TAlmanexPersonLookupItem::LoadFromJSON(const QJsonObject& object)
{
    if (mAlmanexId == -1) {
        const int id = GetJSONInteger(object.value(QStringLiteral("id")), -1);
        if (id >= 0)
            mAlmanexId = id;
    }
    if (mDisplayName.isEmpty())
        mDisplayName = GetJSONString(object.value(QStringLiteral("displayname")), QString());
    if (mSortName.isEmpty())
        mSortName = GetJSONString(object.value(QStringLiteral("sortname")), QString());
    NamesChanged();
    if (mImageURL.isEmpty())
        mImageURL = GetJSONString(object.value(QStringLiteral("imageUrl")), QString());
    if (mURL.isEmpty())
        mURL = GetJSONString(object.value(QStringLiteral("imdbUrl")), QString());
}

bool TAlmanexPersonLookupItem::DiffCustom(TLookupItem* target)
{
    if (!target || target->DisplayName().isEmpty())
        return false;
    return target->DisplayName() != mDisplayName || target->GetSortName() != GetSortName();
}

void TAlmanexPersonLookupItem::SaveToStream(TCryptWriter& writer)
{
    TPersonLookupItem::SaveToStream(writer);
    writer.WriteInteger(static_cast<std::int32_t>(mAlmanexId));
}

void TAlmanexPersonLookupItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    TPersonLookupItem::LoadFromStream(reader, baseVersion, appVersion);
    if (baseVersion >= 340)
        mAlmanexId = reader.ReadInteger();
}

void TAlmanexPersonLookupItem::AddToXMLFile(QIODevice& stream, TXMLType xmlType, bool idOnly)
{
    TPersonLookupItem::AddToXMLFile(stream, xmlType, idOnly);
    WriteXMLElement(QStringLiteral("almanexid"), QString::number(mAlmanexId), stream);
}

void TAlmanexPersonLookupItem::AddToXMLNode(TXmlElement& element, int level)
{
    TPersonLookupItem::AddToXMLNode(element, level);
    AddXMLChildElement(element, QStringLiteral("almanexid"), QString::number(mAlmanexId));
}

void TAlmanexPersonLookupItem::LoadFromXMLNode(const TXmlElement& element, bool overwrite)
{
    TPersonLookupItem::LoadFromXMLNode(element, overwrite);
    bool ok = false;
    const int id = ChildText(element, QStringLiteral("almanexid")).toInt(&ok);
    if (ok && id > 0)
        mAlmanexId = id;
}

// --- TAlmanexPersonLookupList ---

std::unique_ptr<TLookupItem> TAlmanexPersonLookupList::CreateItem()
{
    return std::make_unique<TAlmanexPersonLookupItem>(this, this);
}

TAlmanexPersonLookupItem* TAlmanexPersonLookupList::getItem(int index) const
{
    return dynamic_cast<TAlmanexPersonLookupItem*>(TPersonLookupList::getItem(index));
}

TAlmanexPersonLookupItem* TAlmanexPersonLookupList::GetLookupItemByName(const QString& name)
{
    return dynamic_cast<TAlmanexPersonLookupItem*>(TLookupList::GetLookupItemByName(name));
}

TAlmanexPersonLookupItem* TAlmanexPersonLookupList::FindLookupItemByAlmanexId(int id) const
{
    if (id < 0)
        return nullptr;
    for (TDataItem* entry : mList)
        if (auto* person = dynamic_cast<TAlmanexPersonLookupItem*>(entry); person && person->AlmanexId() == id)
            return person;
    return nullptr;
}
