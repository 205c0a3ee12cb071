// The base record that begins every record of the collection file, and the
// user-defined values blob inside it.
#include "model/cData.h"

#include "model/UserValuesBlob.h"
#include "model/cCryptStream.h"
#include "model/cUserDefined.h"
#include "platform/xml/XmlDocument.h"
#include "services/Logger.h"
#include "services/XmlUtils.h"

#include <QBuffer>

namespace {

constexpr int kBitmapFileHeaderSize = 14;

} // namespace

void TDataItem::SaveToStream(TCryptWriter& writer)
{
    writer.WriteInteger(static_cast<std::int32_t>(Id()));
    writer.WriteInteger(static_cast<std::int32_t>(mIndex));
    writer.WriteStringCrypted(TesselHash());
    writer.WriteInteger(static_cast<std::int32_t>(ScaledFrontCoverSize()));
    writer.WriteBoolean(mDirty);
    SaveUserDefinedValuesToStream(writer);
}

void TDataItem::LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion)
{
    // A value of the wrong kind or a cut-off record leaves the stream out of
    // step with the records that follow, so it stays a read error of the
    // whole file: going on would read the rest of the file as garbage. A
    // blob that cannot be read keeps the stream in step and is kept raw.
    LoadIDFromStream(reader);
    mIndex = reader.ReadInteger();
    if (baseVersion >= 200)
        SetStoredTesselHash(reader.ReadStringCrypted());
    if (baseVersion < 280) {
        mDirty = false;
    } else {
        SetScaledFrontCoverSize(reader.ReadInteger());
        mDirty = reader.ReadBoolean();
    }
    if (baseVersion >= 240)
        LoadUserDefinedValuesFromStream(reader, baseVersion, appVersion);
}

QString TDataItem::UserDefinedValuesXMLText()
{
    const QByteArray bytes = UserDefinedValuesXMLBytes();
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<quint8>(bytes.at(2 * i)) |
                                              (static_cast<quint8>(bytes.at(2 * i + 1)) << 8)));
    return text;
}

QByteArray TDataItem::UserDefinedValuesXMLBytes()
{
    if (!mUserDefinedValues || mUserDefinedValues->Count() == 0)
        return QByteArray();
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    WriteXMLLine(QStringLiteral("<userdefined>"), stream);
    WriteXMLLine(QStringLiteral("<userdefinedvalues>"), stream);
    for (TDataItem* value : *mUserDefinedValues)
        TDataItem::AddElementToXMLFile(QStringLiteral("userdefinedvalue"), value, stream, xmlUDF, false);
    WriteXMLLine(QStringLiteral("</userdefinedvalues>"), stream);
    WriteXMLLine(QStringLiteral("</userdefined>"), stream);
    return stream.data();
}

void TDataItem::SaveUserDefinedValuesToStream(TCryptWriter& writer)
{
    if (!mUserDefinedValues || mUserDefinedValues->Count() == 0) {
        // Values that could not be read go back as they came.
        writer.WriteStringCryptedLeaveGremlins(mUserDefinedBlob);
        return;
    }
    if (!mUserDefinedBlob.isEmpty()) {
        LogMessage(QStringLiteral("Item %1: the unreadable user-defined values read with it are replaced by the "
                                  "values it holds now.")
                       .arg(mID),
                   false, kLogError, CurrentLogLevel());
        mUserDefinedBlob.clear();
    }
    writer.WriteStringCryptedLeaveGremlins(PackUserValuesUtf16(UserDefinedValuesXMLBytes()));
}

void TDataItem::LoadUserDefinedValuesFromStream(TCryptReader& reader, int baseVersion, int)
{
    const QString blob = reader.ReadStringCryptedLeaveGremlins();
    mUserDefinedBlob.clear();
    if (blob.isEmpty())
        return;
    QString xmlText;
    QString error;
    TXmlDocument document;
    if (UnpackUserValuesBlob(blob, baseVersion, xmlText, error)) {
        if (xmlText.isEmpty() || document.LoadFromString(xmlText, TXmlDocument::TUse::ReadOnly)) {
            if (!document.DocumentElement().isNull())
                LoadUserDefinedValuesFromXMLNode(document.DocumentElement(), true);
            return;
        }
        error = document.EntitiesRefused()
            ? QStringLiteral("The values declare XML entities, which are not read.")
            : QStringLiteral("The values are not XML: %1").arg(document.ErrorText());
    }
    // Never drop what the user stored: the blob goes back into the next save.
    mUserDefinedBlob = blob;
    LogMessage(QStringLiteral("Item %1: its user-defined values cannot be read and are kept as stored. %2")
                   .arg(mID)
                   .arg(error),
               false, kLogError, CurrentLogLevel());
}

void TDataItem::LoadUserDefinedValuesFromXMLNode(const TXmlElement& element, bool overwrite)
{
    const TXmlElement values = element.FindElement(QStringLiteral("userdefinedvalues"), true);
    if (values.isNull())
        return;
    // The list reads as the item does (an update or a plain read); its flag
    // is cleared again whatever happens.
    TUserDefinedValuesList& list = UserValues();
    struct TUpdatingScope {
        TDataObject& object;
        ~TUpdatingScope() { object.SetUpdating(false); }
    } scope{list};
    list.SetUpdating(Updating());
    list.LoadDataListFromXMLNode(values, QStringLiteral("userdefinedvalue"), overwrite);
}

void TDataItem::LoadBitmapFromStream(TCryptReader& reader)
{
    if (!reader.ReadBoolean())
        return;
    reader.FlushBuffer();
    const qint64 start = reader.Position();
    // A bitmap file: "BM", its whole size (little-endian), reserved words
    // and the offset of the pixels.
    QIODevice& stream = reader.Stream();
    const QByteArray header = stream.read(kBitmapFileHeaderSize);
    bool skipped = false;
    if (header.size() == kBitmapFileHeaderSize && header.startsWith("BM")) {
        quint32 size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<quint32>(static_cast<quint8>(header.at(2 + i))) << (8 * i);
        const qint64 end = start + static_cast<qint64>(size);
        if (size > static_cast<quint32>(kBitmapFileHeaderSize) && end <= stream.size()) {
            reader.SetPosition(end);
            skipped = true;
        }
    }
    if (!skipped)
        reader.SetPosition(start);
}
