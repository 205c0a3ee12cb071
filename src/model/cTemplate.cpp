/*
 * Reads template and look descriptions from two folders, joins each look to its template and
 * remembers one template and look for each use. Init drives it in a fixed order: templates, then
 * looks, which need their template to be present, then the stored choices, then the final sort.
 * The choices are plain pointers into the objects the list owns, so they hold only until the next
 * Init. Later changes go through Switch or SetPrintTemplateByName and stay in memory until
 * SaveSettings writes the file names. Lookups by name take the last match, which lets a user's
 * template stand in for a standard one.
 */
#include "model/cTemplate.h"

#include "model/cFieldRefs.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/cVellorPrefs.h"

#include <QDir>
#include <algorithm>

namespace {
const QString kSection = QStringLiteral("XSL");

// A missing child and an empty one both read as an empty string, so the readers built on this need
// no null check of their own.
QString ChildText(const TXmlElement& root, const QString& tag)
{
    const TXmlElement child = root.FirstChildElement(tag);
    return child.isNull() ? QString() : child.Text();
}

QString LanguageCode()
{
    return Prefs ? Prefs->LanguageCode() : QStringLiteral("en");
}

// The description in the interface language, else the English one, else
// the first one.
QString DescriptionByLanguage(const TXmlElement& root)
{
    // The language is the outer loop, so its order outranks the order in the file. With
    // descriptions in "de", "en" and "fr", the code "fr" finds the third and "it" falls back to
    // "en".
    const std::vector<TXmlElement> all = root.ElementsByTagName(QStringLiteral("description"));
    for (const QString& code : {LanguageCode(), QStringLiteral("en")})
        for (const TXmlElement& element : all)
            if (element.Attribute(QStringLiteral("language")) == code)
                return element.Text();
    return ChildText(root, QStringLiteral("description"));
}

// The comparison is exact: "Yes" or a padded "yes" counts as false, as does a missing element.
bool YesValue(const TXmlElement& root, const QString& tag)
{
    return ChildText(root, tag) == QLatin1String("yes");
}

// Surrounding blanks are dropped, so " 5 " gives 5, while "5a", an empty or a missing element
// gives the fallback. Zero and negative numbers are passed on without a range check.
int IntValue(const TXmlElement& root, const QString& tag, int fallback)
{
    bool ok = false;
    const int value = ChildText(root, tag).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QStringList FilesOf(const QString& folder, const QString& pattern)
{
    // QDir takes an empty path as the current directory, so without this test an unset user folder
    // would list whatever lies there.
    if (folder.isEmpty())
        return {};
    // Returns bare names, to which callers add the folder. The sort by name fixes the load order,
    // which decides between entries of the same name.
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

// Reads a description file; shows why when it cannot be read.
bool LoadDescription(TXmlDocument& document, const QString& path)
{
    if (document.LoadFromFile(path) && !document.DocumentElement().isNull())
        return true;
    ShowInfoMessage(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), document.ErrorText()));
    return false;
}

bool LessByDescription(const QString& a, const QString& b)
{
    return CompareTextLocale(a, b) < 0;
}

// Without preferences the default serves, so the list can be initialised before or without them.
QString StoredValue(const QString& name, const QString& fallback)
{
    return Prefs ? Prefs->Ini().ReadString(kSection, name, fallback) : fallback;
}
} // namespace

// --- Looks -----------------------------------------------------------------

void TStyleSheetItem::LoadFromXMLNode(const TXmlElement& root)
{
    mFilename = ChildText(root, QStringLiteral("filename"));
    mDescription = DescriptionByLanguage(root);
}

bool TStyleSheetList::Contains(const TStyleSheetItem& look) const
{
    return std::any_of(begin(), end(), [&look](const auto& other) { return other->mFilename == look.mFilename; });
}

// Looks added in this pass count as listed too, so of two elements with the same file name the
// first wins. Overwriting destroys the old looks, and a pointer kept to one of them, such as a
// current choice, becomes invalid.
void TStyleSheetList::LoadDataListFromXMLNode(const TXmlElement& node, const QString& itemTag, bool overwrite)
{
    if (overwrite)
        clear();
    for (const TXmlElement& element : node.ChildElements(itemTag)) {
        auto look = std::make_unique<TStyleSheetItem>();
        look->LoadFromXMLNode(element);
        if (!Contains(*look))
            push_back(std::move(look));
    }
}

// --- Templates -------------------------------------------------------------

bool TTemplate::LoadFromFile(const QString& appName, const QString& folder, const QString& fileName)
{
    TXmlDocument document;
    if (!LoadDescription(document, folder + fileName))
        return false;
    const TXmlElement root = document.DocumentElement();
    mAppname = ChildText(root, QStringLiteral("product"));
    mFolderName = folder;
    // A description for another product is no error and gets no message. Product and folder are
    // already set by then, so a rejected object is partly filled and should be dropped, as
    // LoadTemplates does.
    if (mAppname.toLower() != appName.toLower())
        return false;
    mXMLFilename = fileName;
    mDescription = DescriptionByLanguage(root);
    mXSLFilename = ChildText(root, QStringLiteral("filename"));
    mTemplateType = ChildText(root, QStringLiteral("template_type"));
    mHtmlExtComp = YesValue(root, QStringLiteral("html_ext_comp"));
    mNoFontScaling = YesValue(root, QStringLiteral("no_font_scaling"));
    mItemType = IntValue(root, QStringLiteral("item_type"), 2);
    mSupportsThumbnails = YesValue(root, QStringLiteral("supports_thumbnails"));
    mSupportsImages = YesValue(root, QStringLiteral("supports_images"));
    mSupportsNavigation = YesValue(root, QStringLiteral("supports_navigation"));
    mSupportsStitching = YesValue(root, QStringLiteral("supports_stitching"));
    // Without these elements a template gets 5 rows, 5 columns and 25 items, not the zeros the
    // members start with.
    mGenerateTableRows = IntValue(root, QStringLiteral("table_rows"), 5);
    mGenerateTableCols = IntValue(root, QStringLiteral("table_cols"), 5);
    mGenerateItemCount = IntValue(root, QStringLiteral("itemcount"), 25);
    // Lower-cased first, so this flag also accepts "Yes", unlike those read by YesValue.
    mGenerateTableIncThumbs = ChildText(root, QStringLiteral("table_incthumbs")).toLower() == QLatin1String("yes");
    // Without an XSL name GetFileName would return just the folder.
    return !mXSLFilename.isEmpty();
}

// --- The template list -----------------------------------------------------

const TTemplateList::TUseSettings& TTemplateList::SettingsOf(TUse use)
{
    // The rows stand in the order of TUse, because Slot turns the use directly into the index. A
    // new use needs its enumerator, a higher kUseCount and a row at the same position. The value
    // names are the keys under which choices are already stored, so renaming one loses the user's
    // choice.
    static const TUseSettings kSettings[kUseCount] = {
        {QStringLiteral("Details View Template"), QStringLiteral("view_item_details.cti"),
         QStringLiteral("Details View CSS Name"), QStringLiteral("view_item_details_blue.css"), kTemplateTypeView},
        {QStringLiteral("Preview Template"), QStringLiteral("view_item_compact.cti"),
         QStringLiteral("Preview CSS Name"), QStringLiteral("view_item_compact.css"), kTemplateTypePreview},
        {QStringLiteral("Export Details Template"), QStringLiteral("exportdetails_item_standard.cti"),
         QStringLiteral("Export Details CSS Name"), QStringLiteral("exportdetails_item_standard.css"),
         kTemplateTypeExportDetails},
        {QStringLiteral("Print Template"), QStringLiteral("print_item_details.cti"), QStringLiteral("Print CSS Name"),
         QStringLiteral("print_item_details.css"), kTemplateTypePrint},
    };
    return kSettings[Slot(use)];
}

TTemplateList::TTemplateList()
    : mGenerateFieldList(std::make_unique<TColumnFieldRefList>(nullptr, nullptr, TListType(2)))
{
}
// Defined here because destroying the unique_ptr needs the complete TColumnFieldRefList, which the
// header only declares.
TTemplateList::~TTemplateList() = default;

void TTemplateList::Init(const QString& appName, const QString& standardFolder, const QString& userFolder)
{
    // The choices point into mList and must be cleared before it, or they would refer to destroyed
    // templates.
    for (TChoice& choice : mCurrent)
        choice = {};
    mList.clear();
    // The same folder twice would list every template twice.
    const bool twoFolders = !userFolder.isEmpty() && userFolder != standardFolder;
    // Both folders' templates are loaded before any look, so a look from one folder can join a
    // template from the other. If both folders hold "a.cti", the user's copy comes later, is found
    // by name and receives the looks of both.
    LoadTemplates(appName, standardFolder);
    if (twoFolders)
        LoadTemplates(appName, userFolder);
    for (const QString& file : FilesOf(standardFolder, QStringLiteral("*.csi")))
        LoadStylesheetDescription(standardFolder, file);
    if (twoFolders)
        for (const QString& file : FilesOf(userFolder, QStringLiteral("*.csi")))
            LoadStylesheetDescription(userFolder, file);
    // Looks are listed, and indexed by menu tags, in description order.
    for (const auto& entry : mList)
        std::stable_sort(entry->mStyleSheetList.begin(), entry->mStyleSheetList.end(),
                         [](const auto& a, const auto& b) { return LessByDescription(a->mDescription, b->mDescription); });
    // Has to run before the templates are sorted: while they stand in load order, the last match
    // by name is the user's copy. The sort then moves only the owning pointers, so the choices
    // made here stay valid.
    LoadSettings(standardFolder, userFolder);
    std::stable_sort(mList.begin(), mList.end(),
                     [](const auto& a, const auto& b) { return LessByDescription(a->mDescription, b->mDescription); });
}

void TTemplateList::LoadTemplates(const QString& appName, const QString& folder)
{
    for (const QString& file : FilesOf(folder, QStringLiteral("*.cti"))) {
        auto entry = std::make_unique<TTemplate>();
        if (entry->LoadFromFile(appName, folder, file))
            mList.push_back(std::move(entry));
    }
}

void TTemplateList::LoadStylesheetDescription(const QString& folder, const QString& fileName)
{
    TXmlDocument document;
    if (!LoadDescription(document, folder + fileName))
        return;
    const TXmlElement root = document.DocumentElement();
    TTemplate* owner = getTemplateByName(ChildText(root, QStringLiteral("templatefilename")));
    // A look whose template is not loaded, for example because it belongs to another product, is
    // dropped without a message.
    if (!owner)
        return;
    auto look = std::make_unique<TStyleSheetItem>();
    look->LoadFromXMLNode(root);
    // The first look with a file name stays. Standard looks are loaded first, so a user look
    // cannot replace the description of a standard one, the reverse of the rule for templates.
    if (!owner->mStyleSheetList.Contains(*look))
        owner->mStyleSheetList.push_back(std::move(look));
}

void TTemplateList::LoadSettings(const QString& standardFolder, const QString& userFolder)
{
    for (int use = 0; use < kUseCount; ++use) {
        const TUseSettings& names = SettingsOf(TUse(use));
        TChoice& choice = mCurrent[use];
        choice.tmpl = getTemplateByName(StoredValue(names.templateValue, names.templateDefault));
        // A stored template of another use (a print template chosen by an
        // old position) would show a stylesheet error: the default serves.
        if (choice.tmpl && choice.tmpl->mTemplateType != names.templateType)
            choice.tmpl = nullptr;
        // Reached when the stored name is unknown or its type was refused. A "view" template
        // stored under "Print Template" is dropped and "print_item_details.cti" is looked up. If
        // that is not loaded either, both template and look stay null, and users of the choice
        // must expect that.
        if (!choice.tmpl)
            choice.tmpl = getTemplateByName(names.templateDefault);
        QString css = StoredValue(names.cssValue, names.cssDefault);
        // A stored CSS file that is in neither folder gives way to the use's default. A file that
        // exists but is no look of the chosen template passes this test and leaves the look null.
        if (!SafeFileExists(standardFolder + css) && (userFolder.isEmpty() || !SafeFileExists(userFolder + css)))
            css = names.cssDefault;
        choice.css = getCSSByName(choice.tmpl, css);
    }
}

void TTemplateList::SaveSettings() const
{
    if (!Prefs)
        return;
    for (int use = 0; use < kUseCount; ++use) {
        const TUseSettings& names = SettingsOf(TUse(use));
        // Only the bare name is stored, not the folder, so the next start may find a template of
        // the same name in the other folder.
        if (mCurrent[use].tmpl)
            Prefs->Ini().WriteString(kSection, names.templateValue, mCurrent[use].tmpl->mXMLFilename);
        if (mCurrent[use].css)
            Prefs->Ini().WriteString(kSection, names.cssValue, mCurrent[use].css->mFilename);
    }
}

// The result is the position Switch expects. It holds until the next Init, which reloads and sorts
// the list.
int TTemplateList::IndexOf(const TTemplate* entry) const
{
    for (std::size_t index = 0; index < mList.size(); ++index)
        if (mList[index].get() == entry)
            return int(index);
    return -1;
}

TTemplate* TTemplateList::getTemplateByName(const QString& name) const
{
    TTemplate* found = nullptr;
    // Runs to the end on purpose: with several entries of one name the last one counts, which
    // during loading is the user's.
    for (const auto& entry : mList)
        if (entry->mXMLFilename == name)
            found = entry.get();
    return found;
}

TStyleSheetItem* TTemplateList::getCSSByName(const TTemplate* entry, const QString& name)
{
    // LoadSettings relies on this when it found no template for a use.
    if (!entry)
        return nullptr;
    TStyleSheetItem* found = nullptr;
    for (const auto& look : entry->mStyleSheetList)
        if (look->mFilename == name)
            found = look.get();
    return found;
}

QString TTemplateList::CurrentTemplateFileName(TUse use) const
{
    const TTemplate* entry = CurrentTemplate(use);
    return entry ? entry->GetFileName() : QString();
}

QString TTemplateList::CurrentCSSFileName(TUse use) const
{
    const TStyleSheetItem* look = CurrentCSS(use);
    return look ? look->mFilename : QString();
}

// Both indexes refer to the sorted order that Init leaves behind. With three templates, index 3 is
// ignored just like -1. The change is kept in memory only, until SaveSettings.
void TTemplateList::Switch(TUse use, int index, int cssIndex)
{
    if (index < 0 || index >= int(mList.size()))
        return;
    TTemplate* chosen = mList[std::size_t(index)].get();
    if (chosen->mTemplateType != SettingsOf(use).templateType)
        return; // never a template of another use
    TChoice& choice = mCurrent[Slot(use)];
    choice.tmpl = chosen;
    if (TStyleSheetItem* look = choice.tmpl->mStyleSheetList.getItem(cssIndex))
        choice.css = look;
}

void TTemplateList::SetPrintTemplateByName(const QString& name)
{
    // An unknown name leaves the current print template in place.
    if (TTemplate* entry = getTemplateByName(name))
        mCurrent[Slot(TUse::Print)].tmpl = entry;
}

bool TTemplateList::Listed(const TTemplate& entry, const QString& appName, const QString& templateType, int itemType)
{
    return entry.mAppname == appName && entry.mTemplateType == templateType && entry.mItemType == itemType;
}

TTemplateList& TemplateList()
{
    // The list exists from the first call but stays empty, with no choices, until Init has run.
    static TTemplateList list;
    return list;
}
