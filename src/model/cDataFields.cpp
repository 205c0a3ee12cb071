/*
 * Gives collection fields their labels, sort comparisons, pick-list columns and stylesheet cells,
 * and keeps the list that finds a field by id. A field stores no item values: Compare reads both
 * items through getValueAs calls with itself as the key, and the CreateXSL methods return text
 * that selects the value when the stylesheet runs. Sort fields and pick-list columns are resolved
 * by numeric id through the root's MetaInfo, so they need a root and are looked up late rather
 * than in constructors. TDataFieldList serves those look-ups from a lazily built index that it
 * distrusts whenever ids or members may have changed.
 */
#include "model/cDataFields.h"

#include "model/cCredits.h"
#include "model/cFieldRefs.h"
#include "model/cLookupRefLists.h"

#include "model/cMetaInfo.h"
#include "platform/xml/XmlDocument.h"
#include "services/TextUtils.h"
#include "services/XmlUtils.h"
#include "model/cRootItem.h"

#include "platform/registry/Registry.h"
#include <cmath>
#include <limits>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Loading and saving share this group name, so a change here would lose sight of renames already
// stored.
const QString kFieldNamesGroup = QStringLiteral("FieldNames");

// Callers use this to choose cells without hyperlinks, since a link is of no use on paper.
bool IsPrintTemplate(const QString& templateType)
{
    return templateType == QLatin1String("print") || templateType == QLatin1String("printloans");
}

bool IsNoneEntry(TDataItem* item)
{
    // The list type is tested along with the id, because an id alone does not say what kind of
    // item carries it. A null item counts as an ordinary entry.
    return item && item->GetListType() == kListTypeLookup && item->RawID() == kLookupNoneID;
}

} // namespace

int CompareDateTimes(TDateTime a, TDateTime b)
{
    // Rounding both to whole milliseconds keeps "less than a millisecond
    // apart" transitive, so sorts by date stay a strict weak order.
    const auto msA = std::llround(a * 86400000.0);
    const auto msB = std::llround(b * 86400000.0);
    return msA < msB ? -1 : (msA > msB ? 1 : 0);
}

// --- TDataField ---

TDataField::TDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName, bool inherit,
                       int defaultColumnWidth, int defaultSortOrder, int group, const TListTypeSet& listTypes,
                       bool editable)
    : TDataItem(owner, owner),
      mDefaultName(defaultName),
      mIDString(idString),
      mInherit(inherit),
      mDefaultColumnWidth(defaultColumnWidth),
      mDefaultSortOrder(defaultSortOrder),
      mListTypes(listTypes),
      mGroup(group),
      mEditable(editable)
{
    // The id belongs to the base class, so it cannot go in the initializer list above.
    mID = id;
}

QString TDataField::Label_() const
{
    return mUserName.isEmpty() ? mDefaultName : mUserName;
}

QString TDataField::name() const
{
    QString label = Label_();
    // Each "&" goes, wherever it stands: "&Title" gives "Title" and "R&D" gives "RD". ColumnName
    // drops a leading one only.
    label.remove(QLatin1Char('&'));
    return label;
}

void TDataField::SetName(const QString& value)
{
    // An empty user name is the mark for "not renamed". A value equal to the default is stored
    // that way, so the label keeps following the default name and SaveToRegistry removes the
    // entry. The match is exact and includes any "&".
    mUserName = value == mDefaultName ? QString() : value;
}

QString TDataField::CaptionName() const
{
    return EscapeAmpersands(Label_(), false);
}

QString TDataField::ColumnName() const
{
    const QString label = Label_();
    // Only a leading "&" is dropped, so "&Title" becomes "Title" while "R&D" keeps its ampersand,
    // unlike in name().
    return label.startsWith(QLatin1Char('&')) ? label.mid(1) : label;
}

int TDataField::Compare(TDataItem* item1, TDataItem* item2)
{
    // This is the fallback for classes without a rule of their own. Both items are dereferenced,
    // so neither may be null.
    return CompareValueTexts(item1, item2);
}

int TDataField::CompareValueTexts(TDataItem* item1, TDataItem* item2)
{
    return CompareTextLocale(item1->getValueAsString(this, true), item2->getValueAsString(this, true));
}

QString TDataField::XmlTag(TListType listType)
{
    TRootItem* root = MyRoot();
    // A tag name exists only in the context of a root, so the CreateXSLBody methods that call this
    // raise EData for a field without one. CreateXSLHeader falls back to "item" instead.
    if (!root)
        throw EData(QStringLiteral("Field id %1 has no XML tagname.").arg(RawID()));
    return root->getXMLTagName(RawID(), listType);
}

QString TDataField::CreateXSLHeader(TListType, const QString&)
{
    TRootItem* root = MyRoot();
    const QString itemTag = root ? root->getXMLItemTag() : QStringLiteral("item");
    // The heading is not written into the stylesheet but read from the document's metadata when it
    // is transformed. With the tag "item" the path starts /iteminfo/itemmetadata/field. The id
    // tested is the same string that AddToXMLNode writes as the "id" attribute, so the two must
    // stay in step.
    return QStringLiteral("<TH class=\"header\"><xsl:value-of select=\"/%1info/%1metadata/field[@id='%2']/@label\"/></TH>")
               .arg(itemTag, mIDString) +
           kCrLf;
}

QString TDataField::CreateXSLBody(TListType listType, const QString&)
{
    return QStringLiteral("<TD class=\"value\"><xsl:value-of select=\"%1\"/></TD>").arg(XmlTag(listType)) + kCrLf;
}

bool TDataField::AllowExport()
{
    return true;
}

void TDataField::AddToXMLNode(TXmlElement& element, int)
{
    // The name attribute is the fixed default, which a rename does not touch; the label attribute
    // carries the user's wording without "&".
    element.SetAttribute(QStringLiteral("name"), mDefaultName);
    element.SetAttribute(QStringLiteral("id"), mIDString);
    element.SetAttribute(QStringLiteral("label"), name());
}

void TDataField::LoadFromRegistry(TRegistryIniFile& registry)
{
    // A missing entry reads as an empty string, which Label_ takes as "use the default name". The
    // entry is keyed by the default name, so SetDefaultName has to come before this call if both
    // are used.
    mUserName = registry.ReadString(kFieldNamesGroup, mDefaultName, QString());
}

void TDataField::SaveToRegistry(TRegistryIniFile& registry) const
{
    // Deleting the entry, rather than leaving it alone, is what makes a cleared rename stay
    // cleared after the next load.
    if (mUserName.isEmpty())
        registry.DeleteKey(kFieldNamesGroup, mDefaultName);
    else
        registry.WriteString(kFieldNamesGroup, mDefaultName, mUserName);
}

// --- TStringDataField ---

TStringDataField::TStringDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName,
                                   bool inherit, int defaultColumnWidth, int defaultSortOrder, int group,
                                   const TListTypeSet& listTypes, int sortFieldID, bool editable)
    : TDataField(owner, id, idString, defaultName, inherit, defaultColumnWidth, defaultSortOrder, group, listTypes,
                 editable),
      mSortFieldID(sortFieldID)
{
}

TDataField* TStringDataField::SortField()
{
    // The look-up waits until a comparison needs it, as the sort field may be registered after
    // this one. The cached pointer does not own its field, so the sort field must stay in the
    // registry for as long as this field is used for sorting.
    if (!mSortField && mSortFieldID != -1) {
        TRootItem* root = MyRoot();
        if (root && root->MetaInfo())
            mSortField = root->MetaInfo()->FieldList().getField(mSortFieldID);
    }
    return mSortField;
}

int TStringDataField::Compare(TDataItem* item1, TDataItem* item2)
{
    // None entries are settled before any text is read, so their wording has no influence on their
    // place.
    const bool none1 = IsNoneEntry(item1);
    const bool none2 = IsNoneEntry(item2);
    if (none1 || none2) {
        // The none entry comes first in both directions; two none entries
        // are equal, so the order stays a strict weak one.
        if (none1 && none2)
            return 0;
        // The sort reverses results when it runs downwards, so the sign is reversed here in
        // advance. With direction 1 a none entry as item1 gives -1; with direction -1 it gives 1,
        // which the reversal turns back into "first".
        const int d = RunningSortDirection();
        return none1 ? -d : d;
    }
    QString text1;
    QString text2;
    // The sort field's text is tried first for both items. Without a sort field both texts stay
    // empty and the next two tests fill them from this field.
    if (TDataField* sortField = SortField()) {
        text1 = item1->getValueAsString(sortField, true);
        text2 = item2->getValueAsString(sortField, true);
    }
    // Each side falls back by itself, so an item with the sort text "Matrix, The" can be compared
    // with another item's plain "Avatar".
    if (text1.isEmpty())
        text1 = item1->getValueAsString(this, true);
    if (text2.isEmpty())
        text2 = item2->getValueAsString(this, true);
    return CompareTextLocale(text1, text2);
}

QString TStringDataField::CreateXSLBody(TListType listType, const QString&)
{
    // The cell calls a named template "break", so the stylesheet that receives this text has to
    // define it; XSLT treats a call to an unknown template as an error.
    return QStringLiteral("<TD class=\"value\"><xsl:call-template name=\"break\"><xsl:with-param name=\"text\" "
                          "select=\"%1\"/></xsl:call-template></TD>")
               .arg(XmlTag(listType)) +
           kCrLf;
}

TMemoDataField::TMemoDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName,
                               bool inherit, int defaultColumnWidth, int defaultSortOrder, int group,
                               const TListTypeSet& listTypes, int sortFieldID, bool editable, bool addLabelConvert)
    : TStringDataField(owner, id, idString, defaultName, inherit, defaultColumnWidth, defaultSortOrder, group,
                       listTypes, sortFieldID, editable),
      mAddLabelConvert(addLabelConvert)
{
}

QString TFileReferenceDataField::CreateXSLBody(TListType listType, const QString& templateType)
{
    // Only the export index turns the value into a link; other templates get the ordinary text
    // cell.
    if (templateType != QLatin1String("exportindex"))
        return TStringDataField::CreateXSLBody(listType, templateType);
    // The value becomes the link's address and the field's label its visible text. An absent or
    // empty value leaves the cell blank. Both arguments go into a single arg call, so a label that
    // happens to contain "%1" is not substituted again.
    const QString tag = XmlTag(listType);
    // The label is the user's text: escaped, so that it cannot break the stylesheet.
    return QStringLiteral("<TD class=\"value\"><xsl:if test=\"%1!=''\"><a href=\"{%1}\">%2</a></xsl:if></TD>")
               .arg(tag, XMLEncode(name())) +
           kCrLf;
}

TDescriptiveURLDataField::TDescriptiveURLDataField(TDataObject* owner, int id, const QString& idString,
                                                   const QString& defaultName, bool inherit, int defaultColumnWidth,
                                                   int defaultSortOrder, int group, const TListTypeSet& listTypes,
                                                   int sortFieldID, bool editable)
    : TStringDataField(owner, id, idString, defaultName, inherit, defaultColumnWidth, defaultSortOrder, group,
                       listTypes, sortFieldID, editable)
{
    // Both flags default to true in the base class. They are cleared here to match this class's
    // ConvertField, which does nothing.
    mAllowConversionSource = false;
    mAllowConversionDestination = false;
}

QString TDescriptiveURLDataField::CreateXSLBody(TListType listType, const QString& templateType)
{
    const QString tag = XmlTag(listType);
    // Paper shows the bare addresses, one per line. Elsewhere the description is shown as the link
    // text and entries are separated by "; ".
    if (IsPrintTemplate(templateType))
        return QStringLiteral("<TD class=\"value\"><xsl:for-each select=\"%1\"><xsl:value-of select=\"url\"/>").arg(tag) +
               QStringLiteral("<xsl:if test=\"position()!=last()\"><br/></xsl:if></xsl:for-each></TD>") + kCrLf;
    return QStringLiteral("<TD class=\"value\"><xsl:for-each select=\"%1\"><a href=\"{url}\"><xsl:value-of "
                          "select=\"description\"/></a>")
               .arg(tag) +
           QStringLiteral("<xsl:if test=\"position()!=last()\"><xsl:text>; </xsl:text></xsl:if></xsl:for-each></TD>") +
           kCrLf;
}

// --- Pick-list fields ---

TLookupDataField::TLookupDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName,
                                   bool inherit, int defaultColumnWidth, int defaultSortOrder, int group,
                                   const TListTypeSet& listTypes, int sortFieldID, TFilterType filterType,
                                   int maxSize, bool editable)
    : TStringDataField(owner, id, idString, defaultName, inherit, defaultColumnWidth, defaultSortOrder, group,
                       listTypes, sortFieldID, editable),
      mFilterType(filterType),
      mMaxSize(maxSize < 1 ? std::numeric_limits<int>::max() : maxSize),
      mFieldList(std::make_unique<TColumnFieldRefList>(owner, this, kListTypeLookup))
{
}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// TColumnFieldRefList, which the header only declares.
TLookupDataField::~TLookupDataField() = default;

int TLookupDataField::Compare(TDataItem* item1, TDataItem* item2)
{
    // The constructor turns a maximum below 1 into the largest int, so 0 means "no limit" and
    // takes the list branch; only exactly 1 is a single value.
    if (mMaxSize == 1)
        return TLookupItem::CompareItems(item1->getValueAsLookupItem(this, true),
                                         item2->getValueAsLookupItem(this, true));
    // A list of another type becomes null through the cast and is handed on as null.
    return TLookupItemRefList::CompareLists(
        dynamic_cast<TLookupItemRefList*>(item1->getValueAsLookupItemRefList(this, true)),
        dynamic_cast<TLookupItemRefList*>(item2->getValueAsLookupItemRefList(this, true)));
}

TColumnFieldRefList& TLookupDataField::getFieldList()
{
    // An empty list means "not filled yet". If no root was available, the list stays empty and the
    // next call tries again. Once filled it is kept until InitFieldList runs again.
    if (mFieldList->Count() == 0)
        InitFieldList();
    return *mFieldList;
}

void TLookupDataField::InitFieldList()
{
    // Virtual, so that a class can take its columns from a different root, as
    // TSeriesLookupDataField does.
    FillFieldList(MyRoot());
}

void TLookupDataField::FillFieldList(TRootItem* root)
{
    // Clearing comes before the root check, so a call without a root leaves an empty list rather
    // than outdated columns.
    mFieldList->ClearAndFree();
    if (!root || !root->MetaInfo())
        return;
    // PickListColumns is virtual, so the most derived class decides the columns. A call from the
    // constructor would reach only TLookupDataField's own version.
    for (const TPickListColumn& column : PickListColumns())
        mFieldList->AddColumn(root->MetaInfo()->FieldList().getField(column.fieldID), column.width);
}

std::vector<TPickListColumn> TLookupDataField::PickListColumns()
{
    // Each pair is a field id and a width. Subclasses return a full list of their own or extend an
    // inherited one.
    return {{1005, 100}, {1001, 100}, {1000, 70}, {1, 70}};
}

void TLookupDataField::getPickItemSelectionFieldList(TColumnFieldRefList& list)
{
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo())
        return;
    // Columns are appended and the list is not cleared first, so passing the same list twice adds
    // them twice. The ids are resolved in the current root, not in the field's own.
    list.AddColumn(root->MetaInfo()->FieldList().getField(1001), 460);
    list.AddColumn(root->MetaInfo()->FieldList().getField(1000), 65);
}

std::vector<TPickListColumn> TURLLookupDataField::PickListColumns()
{
    return {{1005, 100}, {1001, 100}, {1006, 150}, {1000, 70}, {1, 70}};
}

std::vector<TPickListColumn> TStorageDeviceDataField::PickListColumns()
{
    return {{1005, 100}, {1001, 100}, {1007, 150}, {1000, 70}, {1, 70}};
}

std::vector<TPickListColumn> TPersonLookupDataField::PickListColumns()
{
    return {{1005, 150}, {1001, 150}, {1006, 150}, {1000, 70}, {1, 70}};
}

void TPersonLookupDataField::getPickItemSelectionFieldList(TColumnFieldRefList& list)
{
    TRootItem* root = CurrentRoot();
    if (!root || !root->MetaInfo())
        return;
    // These three columns replace the two of TLookupDataField; the inherited method is not called.
    list.AddColumn(root->MetaInfo()->FieldList().getField(1005), 240);
    list.AddColumn(root->MetaInfo()->FieldList().getField(1001), 240);
    list.AddColumn(root->MetaInfo()->FieldList().getField(1000), 65);
}

std::vector<TPickListColumn> TImagePersonLookupDataField::PickListColumns()
{
    // The qualified call takes the person columns as they are, so a change there carries over, and
    // 1016 comes last.
    std::vector<TPickListColumn> columns = TPersonLookupDataField::PickListColumns();
    columns.push_back({1016, 150});
    return columns;
}

std::vector<TPickListColumn> TLoanerLookupDataField::PickListColumns()
{
    return {{1005, 100}, {1001, 100}, {1012, 100}, {1013, 100}, {1006, 150}, {1000, 70}, {1, 70}};
}

std::vector<TPickListColumn> TAlmanexCharacterLookupDataField::PickListColumns()
{
    return {{1005, 100}, {2004, 100}, {2007, 100}, {1006, 150}, {1000, 70}, {1, 70}};
}

void TSeriesLookupDataField::InitFieldList()
{
    // Uses the current root where the base class uses the field's own.
    FillFieldList(CurrentRoot());
}

std::vector<TPickListColumn> TSeriesLookupDataField::PickListColumns()
{
    return {{1005, 100}, {1001, 100}, {2000, 70}, {2001, 100}, {2002, 70}, {1006, 100}, {2006, 100}, {1000, 70}, {1, 70}};
}

std::vector<TPickListColumn> TImageCreditDataField::PickListColumns()
{
    // The same columns as TImagePersonLookupDataField, repeated because this class descends from
    // TCreditDataField and cannot inherit them. Change both together.
    std::vector<TPickListColumn> columns = TPersonLookupDataField::PickListColumns();
    columns.push_back({1016, 150});
    return columns;
}

QString TLookupDataField::GetXSLValueTag()
{
    return QStringLiteral("displayname");
}

QString TLookupDataField::CreateXSLBody(TListType listType, const QString&)
{
    const QString tag = XmlTag(listType);
    const QString value = GetXSLValueTag();
    // A single value is reached by one path, tag/value. Several are looped over, with "; " after
    // all but the last, so A, B and C appear as "A; B; C".
    if (mMaxSize == 1)
        return QStringLiteral("<TD class=\"value\"><xsl:value-of select=\"%1/%2\"/></TD>").arg(tag, value) + kCrLf;
    return QStringLiteral("<TD class=\"value\"><xsl:for-each select=\"%1\"><xsl:value-of select=\"%2\"/><xsl:if "
                          "test=\"position()!=last()\"><xsl:text>; </xsl:text></xsl:if></xsl:for-each></TD>")
               .arg(tag, value) +
           kCrLf;
}

QString TSortLookupDataField::GetXSLValueTag()
{
    // The setting is read at each call, so a change shows in the next stylesheet that is
    // generated, not in one already built.
    return ShowPersonLookupSortNamesSetting() ? QStringLiteral("sortname") : QStringLiteral("displayname");
}

QString TURLLookupDataField::CreateXSLBody(TListType listType, const QString& templateType)
{
    if (IsPrintTemplate(templateType))
        return TLookupDataField::CreateXSLBody(listType, templateType);
    const QString tag = XmlTag(listType);
    const QString value = GetXSLValueTag();
    // With a single value there is no loop, so each path starts with the field's tag. If the url
    // element is missing, the XPath test is false and the plain text is shown.
    if (mMaxSize == 1)
        return QStringLiteral("<TD class=\"value\"><xsl:choose><xsl:when test=\"%1/url!=''\"><a href=\"{%1/url}\">"
                              "<xsl:value-of select=\"%1/%2\"/></a></xsl:when><xsl:otherwise><xsl:value-of "
                              "select=\"%1/%2\"/></xsl:otherwise></xsl:choose></TD>")
                   .arg(tag, value) +
               kCrLf;
    // Inside the loop the paths are relative to the value element. The text is built from two
    // literals, each with its own arg call: %1 is the tag in the first and the value element in
    // the second.
    return QStringLiteral("<TD class=\"value\"><xsl:for-each select=\"%1\"><xsl:choose><xsl:when test=\"url!=''\">"
                          "<a href=\"{url}\"><xsl:value-of select=\"%2\"/></a></xsl:when>")
               .arg(tag, value) +
           QStringLiteral("<xsl:otherwise><xsl:value-of select=\"%1\"/></xsl:otherwise></xsl:choose><xsl:if "
                          "test=\"position()!=last()\"><xsl:text>; </xsl:text></xsl:if></xsl:for-each></TD>")
               .arg(value) +
           kCrLf;
}

QString TStorageDeviceDataField::CreateXSLBody(TListType listType, const QString& templateType)
{
    if (IsPrintTemplate(templateType))
        return TLookupDataField::CreateXSLBody(listType, templateType);
    const QString tag = XmlTag(listType);
    const QString value = GetXSLValueTag();
    // The test fails for a missing element as well as for an empty one, and the cell then stays
    // blank.
    if (mMaxSize == 1)
        return QStringLiteral("<TD class=\"value\"><xsl:if test=\"%1!=''\"><xsl:value-of select=\"%1/%2\"/></xsl:if></TD>")
                   .arg(tag, value) +
               kCrLf;
    return QStringLiteral("<TD class=\"value\"><xsl:for-each select=\"%1\"><xsl:choose><xsl:when test=\"deviceid!=''\">"
                          "<xsl:value-of select=\"%2\"/></xsl:when>")
               .arg(tag, value) +
           QStringLiteral("<xsl:otherwise><xsl:value-of select=\"%1\"/></xsl:otherwise></xsl:choose><xsl:if "
                          "test=\"position()!=last()\"><xsl:text>; </xsl:text></xsl:if></xsl:for-each></TD>")
               .arg(value) +
           kCrLf;
}

TCreditDataField::TCreditDataField(TDataObject* owner, int id, const QString& idString, const QString& defaultName,
                                   bool inherit, int defaultColumnWidth, int defaultSortOrder, int group,
                                   const TListTypeSet& listTypes, int creditGroup, int sortFieldID,
                                   TFilterType filterType, int maxSize, bool editable, bool isAllField)
    : TPersonLookupDataField(owner, id, idString, defaultName, inherit, defaultColumnWidth, defaultSortOrder, group,
                             listTypes, sortFieldID, filterType, maxSize, editable),
      mCreditGroup(creditGroup)
{
    // The base constructors take no such argument, so the inherited member is set here.
    mIsAllField = isAllField;
}

int TCreditDataField::Compare(TDataItem* item1, TDataItem* item2)
{
    TCreditList* credits1 = item1->getValueAsCreditList(this, true);
    TCreditList* credits2 = item2->getValueAsCreditList(this, true);
    // Texts are compared only when neither item has a credit list. If just one has, the other is
    // treated as having no persons.
    if (!credits1 && !credits2)
        return CompareTextLocale(item1->getValueAsStringByID(RawID(), true), item2->getValueAsStringByID(RawID(), true));
    // The role's persons in credit order, list against list.
    TLookupItemRefList persons1(nullptr, nullptr, RawID());
    // Both lists are temporaries for this one comparison, filled by getListForRole with this
    // field's id as the role.
    TLookupItemRefList persons2(nullptr, nullptr, RawID());
    if (credits1)
        credits1->getListForRole(RawID(), persons1);
    if (credits2)
        credits2->getListForRole(RawID(), persons2);
    return TLookupItemRefList::CompareLists(&persons1, &persons2);
}

QString TCreditDataField::CreateXSLBody(TListType listType, const QString& templateType)
{
    // The tag names a credit, and the name and url sit in its person child, hence the "person/" in
    // each path. The maximum size is not consulted: a single credit simply makes a loop of one.
    const QString tag = XmlTag(listType);
    const QString value = GetXSLValueTag();
    if (IsPrintTemplate(templateType))
        return QStringLiteral("<TD class=\"value\"><xsl:for-each select=\"%1\"><xsl:value-of select=\"person/%2\"/>"
                              "<xsl:if test=\"position()!=last()\"><xsl:text>; </xsl:text></xsl:if></xsl:for-each></TD>")
                   .arg(tag, value) +
               kCrLf;
    return QStringLiteral("<TD class=\"value\"><xsl:for-each select=\"%1\"><xsl:choose><xsl:when "
                          "test=\"person/url!=''\"><a href=\"{person/url}\"><xsl:value-of select=\"person/%2\"/></a>"
                          "</xsl:when>")
               .arg(tag, value) +
           QStringLiteral("<xsl:otherwise><xsl:value-of select=\"person/%1\"/></xsl:otherwise></xsl:choose><xsl:if "
                          "test=\"position()!=last()\"><xsl:text>; </xsl:text></xsl:if></xsl:for-each></TD>")
               .arg(value) +
           kCrLf;
}

// --- Numbers and dates ---

int TIntegerDataField::Compare(TDataItem* item1, TDataItem* item2)
{
    // Numbers are compared instead of texts, so that 9 comes before 10.
    return CompareInt(item1->getValueAsInteger(this), item2->getValueAsInteger(this));
}

TEnumeratedDataField::TEnumeratedDataField(TDataObject* owner, int id, const QString& idString,
                                           const QString& defaultName, bool inherit, int defaultColumnWidth,
                                           int defaultSortOrder, int group, const TListTypeSet& listTypes,
                                           const QStringList& descriptions, bool editable)
    : TIntegerDataField(owner, id, idString, defaultName, inherit, defaultColumnWidth, defaultSortOrder, group,
                        listTypes, editable),
      mDescriptions(descriptions)
{
}

QString TEnumeratedDataField::getDescription(int index) const
{
    // Valid indexes run from 0 to the count less one, so an empty list rejects every index. A
    // field's default empty value of -1 is rejected too, so callers must deal with empty values
    // first.
    if (index < 0 || index >= DescriptionCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return mDescriptions.at(index);
}

int TDateDataField::Compare(TDataItem* item1, TDataItem* item2)
{
    // Two times within the same rounded millisecond count as equal.
    return CompareDateTimes(item1->getValueAsDateTime(this), item2->getValueAsDateTime(this));
}

QString TDateDataField::CreateXSLBody(TListType listType, const QString&)
{
    // The date is read from a date child of the field's element, not from the element itself.
    return QStringLiteral("<TD class=\"value\"><xsl:value-of select=\"%1/date\"/></TD>").arg(XmlTag(listType)) + kCrLf;
}

int TFloatDataField::Compare(TDataItem* item1, TDataItem* item2)
{
    const double a = item1->getValueAsFloat(this);
    const double b = item2->getValueAsFloat(this);
    // A value that is not a number sorts first and equals its kind, which
    // keeps the order strict and weak.
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // NaN against 2.5 gives -1, 2.5 against NaN gives 1, and NaN against NaN gives 0.
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? -1 : 1);
    return CompareFloat(a, b);
}

// --- TDataFieldList ---

TDataField* TDataFieldList::getItem(int index) const
{
    // The unchecked cast relies on AddOwned, which refuses anything but fields.
    return static_cast<TDataField*>(TDataListBase::getItem(index));
}

TDataField* TDataFieldList::getField(int id) const
{
    // The id -1 stands for "no field", as in a string field without a sort field, and is answered
    // without touching the index.
    if (id == -1)
        return nullptr;
    // Say a field changes its id from 5 to 7 after the index was built. Asking for 7 misses the
    // index, but the scan below finds the field. Asking for 5 hits the outdated entry, which
    // IndexedField rejects, and the scan then looks for another field with id 5.
    if (TDataField* field = IndexedField(id))
        return field;
    // Not indexed under the id: a field may have taken it since.
    for (TDataItem* item : mList)
        if (item && item->RawID() == id) {
            // The index missed a field that is present, so it is out of date and the next look-up
            // rebuilds it. An id that no field has leaves the index alone but costs a full scan
            // each time.
            mByIDValid = false;
            return static_cast<TDataField*>(item);
        }
    return nullptr;
}

TDataField* TDataFieldList::IndexedField(int id) const
{
    // The index is mutable so that const look-ups can rebuild it.
    if (!mByIDValid) {
        mByID.Clear();
        mByID.Reserve(mList.size());
        // The first field of an id wins, as a scan in order finds it.
        for (TDataItem* item : mList)
            if (item)
                mByID.Add(item->RawID(), static_cast<TDataField*>(item));
        mByIDValid = true;
    }
    TDataField* const* found = mByID.Find(id);
    if (!found)
        return nullptr;
    // The entry's pointer can be followed here because ItemLeaving and ClearAndFree empty the
    // index before fields go.
    if ((*found)->RawID() != id) {
        // The field took another id since the index was built.
        mByIDValid = false;
        return nullptr;
    }
    return *found;
}

void TDataFieldList::ItemJoined(TDataItem* item)
{
    TDataList::ItemJoined(item);
    // The index is only marked, not rebuilt, so adding many fields in a row costs one rebuild at
    // the next look-up.
    mByIDValid = false;
}

void TDataFieldList::ItemLeaving(TDataItem* item)
{
    // Done before the base class acts, while the field still exists.
    mByIDValid = false;
    mByID.Clear(); // no pointer to a leaving field stays behind
    TDataList::ItemLeaving(item);
}

void TDataFieldList::ClearAndFree()
{
    mByIDValid = false;
    // The index must be emptied before the base call, or it would hold pointers to freed fields.
    mByID.Clear();
    TDataList::ClearAndFree();
}

TDataField* TDataFieldList::FindFieldByIDString(const QString& idString) const
{
    // A scan in list order with an exact, case-sensitive match; the first hit wins and null means
    // none.
    for (TDataItem* item : mList)
        if (auto* field = static_cast<TDataField*>(item); field && field->IDStringValue() == idString)
            return field;
    return nullptr;
}

TDataField* TDataFieldList::FindFieldByName(const QString& name) const
{
    // Matches the default name, including any "&", so a rename by the user does not affect the
    // result.
    for (TDataItem* item : mList)
        if (auto* field = static_cast<TDataField*>(item); field && field->DefaultName() == name)
            return field;
    return nullptr;
}

int TDataFieldList::AddDataField(std::unique_ptr<TDataField> field)
{
    // Goes through the virtual AddOwned, so its type check applies here as well.
    return AddOwned(std::move(field));
}

int TDataFieldList::AddOwned(std::unique_ptr<TDataItem> item)
{
    // The look-ups cast members to TDataField without checking, so another type must never get in.
    // If this raises, the rejected item is destroyed and the list is unchanged. A null item passes
    // the check, which is why the loops over the members test for null.
    if (item && !dynamic_cast<TDataField*>(item.get()))
        throw EData(QStringLiteral("Only fields belong in a field list"));
    return TDataList::AddOwned(std::move(item));
}

void TDataFieldList::AddRefListToXMLNode(TXmlElement& element, const QString& childTag, int level)
{
    for (TDataItem* item : mList) {
        if (!item)
            continue;
        const int id = item->RawID();
        // Ids from 1000 to 99999 are left out: 999 and 100000 are written, 1000 and 99999 are not.
        if (id < 1000 || id > 99999) {
            TXmlElement child = element.AppendChild(childTag);
            item->AddToXMLNode(child, level);
        }
    }
}
