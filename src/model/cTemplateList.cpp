// The template list's generated list templates: the choices they are made
// from, the custom template of each use and the saved "my list" templates.
#include "model/cTemplate.h"

#include "model/cData.h"
#include "model/cFieldRefs.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/cVellorPrefs.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Section for the settings that all lists of one template type share. The escaped pair is one
// backslash, so type "abc" gives "TemplateGeneration\abc".
QString TypeSection(const QString& templateType)
{
    return QStringLiteral("TemplateGeneration\\%1").arg(templateType);
}

// Section for the settings each list type keeps apart, the description and file name. The number
// follows the type without a separator: "abc" and 3 give "TemplateGeneration\abc3".
QString ListSection(const QString& templateType, int listType)
{
    return QStringLiteral("TemplateGeneration\\%1%2").arg(templateType).arg(listType);
}

// Empty while no preferences object exists; DoGenerateTemplate then creates no folder.
QString UserTemplateFolder()
{
    return Prefs ? Prefs->UserTemplatesFolder() : QString();
}

// The name ends up in the generated file names, so without a collection root those are built with
// "item".
QString ListTypeName(int listType)
{
    TRootItem* root = CurrentRoot();
    return root ? root->getListTypeName(TListType(listType)) : QStringLiteral("item");
}
} // namespace

// Folder and name are joined as they are, so GetExeFolder must end in a delimiter. Type "abc" with
// thumbnails gives "abcthumb_template.xsl" in that folder, without them "abc_template.xsl".
QString TemplateGenerationSource(const QString& templateType, bool thumbnails)
{
    return GetExeFolder() + templateType + (thumbnails ? QStringLiteral("thumb") : QString()) +
           QStringLiteral("_template.xsl");
}


// Each call destroys the previous field list, so a reference returned earlier must not be used
// afterwards.
TColumnFieldRefList& TTemplateList::NewGenerateFieldList(int listType)
{
    mGenerateFieldList = std::make_unique<TColumnFieldRefList>(nullptr, nullptr, TListType(listType));
    return *mGenerateFieldList;
}

// Fills mGenerate and a fresh field list from the stored settings, each value with its own
// default. It replaces whatever choices were held before.
void TTemplateList::LoadGenerateSettings(int listType, const QString& templateType)
{
    NewGenerateFieldList(listType);
    // Without preferences only the columns get their defaults; mGenerate keeps the values it
    // already has.
    if (!Prefs) {
        mGenerateFieldList->ResetToDefault();
        return;
    }
    TRegistryIniFile& ini = Prefs->Ini();
    const QString type = TypeSection(templateType);
    const QString list = ListSection(templateType, listType);
    // The columns have a subsection per list type below the template type: type "abc" and list 3
    // read "TemplateGeneration\abc\ColumnFields3".
    mGenerateFieldList->Load(ini, QStringLiteral("%1\\ColumnFields%2").arg(type).arg(listType));
    TRootItem* root = CurrentRoot();
    const QString app = root ? root->GetAppStr() : QStringLiteral("Comic");
    mGenerate.fontName = ini.ReadString(type, QStringLiteral("Font Name"), QStringLiteral("Arial"));
    mGenerate.fontSize = ini.ReadInteger(type, QStringLiteral("Font Size"), 8);
    mGenerate.reportTitle =
        ini.ReadString(type, QStringLiteral("Report Title"), app + LangText(QStringLiteral("IDS_70"), QStringLiteral(" List")));
    mGenerate.includeDate = ini.ReadBool(type, QStringLiteral("Include Report Date"), true);
    mGenerate.incThumbnails = ini.ReadBool(type, QStringLiteral("Include Thumbnails"), false);
    // These two come from the list's own section, so lists of the same template type don't share
    // one description or output file.
    mGenerate.description =
        ini.ReadString(list, QStringLiteral("Template Description"), LangText(QStringLiteral("IDS_94"), QStringLiteral("My Template")));
    mGenerate.filename = ini.ReadString(list, QStringLiteral("Template Filename"),
                                        MyListTemplateFilename(templateType, ListTypeName(listType)));
    mGenerate.overwrite = ini.ReadBool(type, QStringLiteral("Overwrite Existing Template"), false);
    mGenerate.rowShading = ini.ReadBool(type, QStringLiteral("Row shading"), true);
    mGenerate.tableCols = ini.ReadInteger(type, QStringLiteral("Table Cols"), 5);
    mGenerate.tableRows = ini.ReadInteger(type, QStringLiteral("Table Rows"), 5);
    // The item count is read from the value that also gives the rows.
    mGenerate.itemCount = ini.ReadInteger(type, QStringLiteral("Table Rows"), 25);
    mGenerate.bgColor = ini.ReadString(type, QStringLiteral("BGColor"), QStringLiteral("White"));
    mGenerate.fontColor = ini.ReadString(type, QStringLiteral("Font Color"), QStringLiteral("Black"));
    mGenerate.thumbBGColor = ini.ReadString(type, QStringLiteral("ThumbBGColor"), QStringLiteral("White"));
    mGenerate.thumbShowCaption = ini.ReadBool(type, QStringLiteral("Thumb Show Caption"), true);
}

// Uses the choices in mGenerate and the columns in mGenerateFieldList. With a root open the field
// list is dereferenced, so LoadGenerateSettings or NewGenerateFieldList must have run before.
// Without a root the header and body texts stay empty.
bool TTemplateList::DoGenerateTemplate(int listType, const QString& templateType, bool saveToList,
                                       const QString& inputFileName, const QString& xslFileName, QString& error)
{
    TXslPlaceholderValues values;
    if (TRootItem* root = CurrentRoot()) {
        values.headerData = root->CreateXSLHeader(*mGenerateFieldList, TListType(listType), templateType);
        values.bodyData = root->CreateXSLBody(*mGenerateFieldList, TListType(listType), templateType);
    }
    values.standardTemplatesFolder = GetTemplatesFolder();
    values.outputName = xslFileName;
    const QString userFolder = UserTemplateFolder();
    if (!userFolder.isEmpty())
        QDir().mkpath(userFolder);
    // The description source lies beside the XSL sources (the program folder).
    const QString ctiSource = QFileInfo(inputFileName).dir().filePath(QStringLiteral("template.cti"));
    return GenerateTemplateFiles(mGenerate, values, templateType, listType, saveToList, inputFileName, ctiSource,
                                 userFolder, error);
}

QString TTemplateList::getCustomTemplateFilename(int listType, const QString& templateType) const
{
    return CustomTemplateFilename(templateType, ListTypeName(listType));
}

// The result points to one object owned by the list and refilled on each call, so a pointer from
// an earlier call shows the values of the latest one. Callers must not delete it.
TTemplate* TTemplateList::getCustomTemplate(const QString& inputFilename, int listType, const QString& templateType)
{
    if (!mCustomTemplate)
        mCustomTemplate = std::make_unique<TTemplate>();
    TTemplate& custom = *mCustomTemplate;
    TRootItem* root = CurrentRoot();
    custom.mAppname = root ? root->GetAppStr() : QStringLiteral("Comic");
    custom.mFolderName = UserTemplateFolder();
    custom.mDescription = LangText(QStringLiteral("IDS_145"), QStringLiteral("Custom List Template"));
    custom.mXSLFilename = getCustomTemplateFilename(listType, templateType);
    // Only the last extension is swapped, so both names share their base:
    // "abc_item_customlist.xsl" goes with "abc_item_customlist.cti".
    custom.mXMLFilename = QFileInfo(custom.mXSLFilename).completeBaseName() + QStringLiteral(".cti");
    custom.mTemplateType = templateType;
    custom.mItemType = listType;
    custom.mSupportsThumbnails = templateType == kTemplateTypeExportIndex || templateType == kTemplateTypePrint;
    custom.mSupportsNavigation = true;
    custom.mSupportsStitching = templateType == kTemplateTypePrint;
    custom.mSupportsImages = false;
    custom.mGenerateTableRows = 0;
    custom.mGenerateTableCols = 0;
    custom.mGenerateItemCount = 0;
    custom.mGenerateTableIncThumbs = false;
    // A file already there is used as it stands; changed settings reach it only after it has been
    // removed or generated again. When it is missing, loading the settings also replaces the
    // current mGenerate and field list.
    if (!SafeFileExists(custom.GetFileName())) {
        LoadGenerateSettings(listType, templateType);
        QString error;
        DoGenerateTemplate(listType, templateType, false, inputFilename, custom.mXSLFilename, error);
        // The file itself decides the outcome, since a missing source skips its output without
        // counting as a failure. Null tells the caller there is no template to use.
        if (!SafeFileExists(custom.GetFileName()))
            return nullptr;
    }
    return &custom;
}
