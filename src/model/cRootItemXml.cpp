// The collection as XML: the document that templates and the details page
// transform, the streamed export list, the XSL cells of generated templates
// and the collection states of the phone app. Every element name is built
// from the product's item tag.
#include "model/DataErrors.h"
#include "model/cCryptStream.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "platform/xml/XmlDocument.h"
#include "services/DateUtils.h"
#include "services/LocalisedTexts.h"
#include "services/Logger.h"
#include "services/XmlUtils.h"

#include <QFileDevice>
#include <QIODevice>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The raw ID alone decides: from kFirstUserDefinedFieldID upwards a field belongs to the user,
// below it to the program. The XSL builders write the cell of a user field themselves and leave a
// built-in field to its own methods.
bool IsUserDefinedField(const TDataField* field)
{
    return field->RawID() >= kFirstUserDefinedFieldID;
}

// A device that takes no bytes would make the export look written.
void CheckWritable(const QIODevice& stream)
{
    if (!stream.isOpen() || !stream.isWritable())
        throw EWriteError(QStringLiteral("The stream is not open for writing."));
    // Only file devices carry this error state. For other devices, such as a memory buffer, the
    // cast gives null and the check ends with the open and writable test.
    if (const auto* file = qobject_cast<const QFileDevice*>(&stream); file && file->error() != QFileDevice::NoError)
        throw EWriteError(file->errorString());
}

} // namespace

QString ItemsXmlCreationDate()
{
    // One settings object supplies both the pattern and the formatting, so the two cannot
    // disagree. With "dd.mm.yyyy" and "hh:nn:ss" the pattern is "dd.mm.yyyy hh:nn:ss". The result
    // follows these settings and has no fixed form that a reader could parse.
    const TFormatSettings& settings = AppFormatSettings();
    return FormatDateTimeWith(settings.shortDateFormat + QLatin1Char(' ') + settings.longTimeFormat, NowDateTime(),
                              settings);
}

void TRootItem::CreateXMLDocument(TXmlDocument& document, TDataObject* object, const QString& styleSheet,
                                  bool isTemplate)
{
    // The declaration (version 1.0, UTF-8) is written with every document.
    if (!styleSheet.isEmpty())
        document.AddProcessingInstruction(QStringLiteral("xml-stylesheet"),
                                          QStringLiteral("type=\"text/xsl\" href=\"%1\"").arg(styleSheet));
    // Pairs BeginItemsXMLDocument with EndItemsXMLDocument. The destructor runs on each way out,
    // including an exception from the metadata or an item, so the begun state does not outlive
    // this call.
    struct TItemsDocumentScope {
        TRootItem& root;
        explicit TItemsDocumentScope(TRootItem& r) : root(r) { root.BeginItemsXMLDocument(); }
        ~TItemsDocumentScope() { root.EndItemsXMLDocument(); }
    } scope(*this);
    // The tag prefixes the whole skeleton: "book" gives "bookinfo" with "bookmetadata" and
    // "booklist" below it. CreateXSLHeader builds its select path from the same pieces, so a
    // change of these names must be made there too.
    const QString tag = getXMLItemTag();
    TXmlElement info = document.CreateDocumentElement(tag + QStringLiteral("info"));
    info.SetAttribute(QStringLiteral("creationdate"), ItemsXmlCreationDate());
    TXmlElement texts = info.AppendChild(QStringLiteral("localizedtemplatetexts"));
    AddTemplateTextsToXMLNode(texts);
    TXmlElement metadata = info.AppendChild(tag + QStringLiteral("metadata"));
    AddMetaDataToXMLNode(metadata);
    TXmlElement list = info.AppendChild(tag + QStringLiteral("list"));

    // The kind of object decides what the list element holds: one item, or the references of a
    // data list. Null or an object of another kind matches neither cast and leaves the list
    // element empty, with texts and metadata still in place.
    if (auto* item = dynamic_cast<TDataItem*>(object)) {
        TXmlElement element = list.AppendChild(tag);
        if (isTemplate)
            item->RenderTemplateXML(element);
        else
            item->AddToXMLNode(element, 0);
    } else if (auto* items = dynamic_cast<TDataListBase*>(object)) {
        items->AddRefListToXMLNode(list, tag, 0);
    }
}

bool TRootItem::SaveToXMLFile(QIODevice& stream, TXMLType xmlType, const TDataListBase* list, bool idOnly)
{
    // Failures leave in two ways. Data errors pass through and write errors become EDataWrite,
    // while other application and standard exceptions are logged and end in false. A caller has to
    // handle both the exception and the result.
    try {
        CheckWritable(stream);
        WriteXMLLine(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), stream);
        // Only xmlMCE has a body here; another type ends after the declaration. A null list stands
        // for the whole collection from ItemList().
        if (xmlType == xmlMCE) {
            const QString tag = getXMLItemTag();
            TDataListBase::AddElementToXMLFile(tag + QStringLiteral("list"), tag, list ? list : ItemList(), stream,
                                               xmlType, -1, idOnly);
        }
        // Checked again after the last write, because a file device records a failure as an error
        // state that the calls above need not have noticed.
        CheckWritable(stream);
        return true;
    } catch (const EData&) {
        // Rethrown unchanged so that the handlers below neither log it nor turn it into a plain
        // false.
        throw;
    } catch (const EWriteError& e) {
        LogMessage(QStringLiteral("XML file write failed: %1").arg(e.message()), false, kLogError, CurrentLogLevel());
        throw EDataWrite(QStringLiteral("Write Error: %1").arg(e.message()));
    } catch (const EAppError& e) {
        LogMessage(QStringLiteral("XML file not written: %1").arg(e.message()), false, kLogError, CurrentLogLevel());
    } catch (const std::exception& e) {
        LogMessage(QStringLiteral("XML file not written: %1").arg(QString::fromLocal8Bit(e.what())), false,
                   kLogError, CurrentLogLevel());
    }
    return false;
}

QString TRootItem::CreateXSLHeader(const TDataFieldRefList& fieldList, TListType listType,
                                   const QString& templateType)
{
    const QString tag = getXMLItemTag();
    QString result;
    for (int i = 0; i < fieldList.Count(); ++i) {
        // A reference may be null or have lost its field; both cases give no column.
        TDataField* field = fieldList.getItem(i) ? fieldList.getItem(i)->Field() : nullptr;
        if (!field)
            continue;
        if (!IsUserDefinedField(field)) {
            result += field->CreateXSLHeader(listType, templateType);
            continue;
        }
        // The label is not copied into the template but read from the metadata when the template
        // is applied. For tag "book" and ID "1001" the path is
        // /bookinfo/bookmetadata/field[@id='1001']/@label.
        result += QStringLiteral("<TH class=\"header\"><xsl:value-of "
                                 "select=\"/%1info/%1metadata/field[@id='%2']/@label\"/></TH>")
                      .arg(tag, field->GetIDString()) +
                  kCrLf + kCrLf;
    }
    return result;
}

QString TRootItem::CreateXSLBody(const TDataFieldRefList& fieldList, TListType listType, const QString& templateType)
{
    QString result;
    for (int i = 0; i < fieldList.Count(); ++i) {
        TDataField* field = fieldList.getItem(i) ? fieldList.getItem(i)->Field() : nullptr;
        if (!field || !field->AllowExport())
            continue;
        if (!IsUserDefinedField(field)) {
            result += field->CreateXSLBody(listType, templateType);
            continue;
        }
        // A person field that takes several persons stores a list of values, while other user
        // fields have a single value element. The loop puts the separator after each value but the
        // last: "Ann" and "Bob" give "Ann, Bob". Both paths are relative, so the cell must stand
        // where the item's element is the current node.
        const auto* persons = dynamic_cast<const TPersonLookupDataField*>(field);
        const QString cell =
            persons && persons->MaxSize() > 1
                ? QStringLiteral("<TD class=\"value\"><xsl:for-each "
                                 "select=\"userdefinedvalues/userdefinedvalue[@fieldid='%1']/values/value\"><xsl:value-of "
                                 "select=\".\"/><xsl:if test=\"position()!=last()\"><xsl:text>, "
                                 "</xsl:text></xsl:if></xsl:for-each></TD>")
                : QStringLiteral("<TD class=\"value\"><xsl:value-of "
                                 "select=\"userdefinedvalues/userdefinedvalue[@fieldid='%1']/value\"/></TD>");
        result += cell.arg(field->GetIDString()) + kCrLf;
    }
    return result;
}

void TRootItem::AddLookupListsToXMLFile(QIODevice& stream, TXMLType xmlType)
{
    if (xmlType != xmliPhone)
        return;
    WriteXMLLine(QStringLiteral("<states>"), stream);
    // Walks the numeric range of the enumeration, so the states must stay contiguous and csSold
    // must stay the highest; a state numbered above it would not be exported. The number goes out
    // as id beside the display name.
    for (int status = csNotInCollection; status <= csSold; ++status) {
        WriteXMLLine(QStringLiteral("<status>"), stream);
        WriteXMLElement(QStringLiteral("id"), QString::number(status), stream);
        WriteXMLElement(QStringLiteral("name"), CollectionStatusName(status), stream);
        WriteXMLLine(QStringLiteral("</status>"), stream);
    }
    WriteXMLLine(QStringLiteral("</states>"), stream);
}

void TRootItem::AddLookupListsToXMLFileV2(QIODevice& stream, TXMLType xmlType)
{
    // The qualified name binds to this class's own version, even if a derived class replaces
    // AddLookupListsToXMLFile.
    TRootItem::AddLookupListsToXMLFile(stream, xmlType);
}
