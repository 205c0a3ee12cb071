/*
 * Reads template and look descriptions from two folders into one owned list and keeps the current
 * choice as plain pointers into it. Init runs the whole sequence: templates first, then the looks,
 * which need their template to be loaded, then the stored choice, then sorting. Sorting moves only
 * the owning pointers, so the chosen objects stay where they are. Switching changes the choice in
 * memory; it reaches the settings only through SaveSettings.
 */
#include "ui/main/cDetailsTemplates.h"

#include "platform/registry/Registry.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/cVellorPrefs.h"

#include <QCollator>
#include <QDir>
#include <algorithm>

namespace {
const QString kSection = QStringLiteral("XSL");
const QString kTemplateValue = QStringLiteral("Details View Template");
const QString kCSSValue = QStringLiteral("Details View CSS Name");

QString ChildText(const TXmlElement& root, const QString& tag)
{
    // A missing tag and an empty one look the same to the callers.
    const TXmlElement child = root.FirstChildElement(tag);
    return child.isNull() ? QString() : child.Text();
}

// The English description, else the first one.
QString Description(const TXmlElement& root)
{
    for (const TXmlElement& element : root.ElementsByTagName(QStringLiteral("description")))
        if (element.Attribute(QStringLiteral("language")) == QLatin1String("en"))
            return element.Text();
    return ChildText(root, QStringLiteral("description"));
}

QStringList FilesOf(const QString& folder, const QString& pattern)
{
    // QDir takes an empty path as the working directory, whose files must not be picked up.
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

bool LessByDescription(const QString& a, const QString& b)
{
    // Descriptions that differ only in case compare as equal, and the stable sorts then leave them
    // in load order.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(a, b) < 0;
}

QString StoredValue(const QString& name, const QString& fallback)
{
    return Prefs ? Prefs->Ini().ReadString(kSection, name, fallback) : fallback;
}
} // namespace

void TDetailsTemplateList::Init(const QString& appName, const QString& standardFolder, const QString& userFolder)
{
    // Both pointers refer to objects that clearing the list destroys. Template and look pointers
    // that callers kept from before are invalid after this as well.
    mDetailsViewTemplate = nullptr;
    mDetailsViewCSS = nullptr;
    mList.clear();
    // The same folder given twice would otherwise load each of its templates twice.
    const bool twoFolders = !userFolder.isEmpty() && userFolder != standardFolder;
    for (const QString& file : FilesOf(standardFolder, QStringLiteral("*.cti")))
        LoadTemplate(appName, standardFolder, file);
    if (twoFolders)
        for (const QString& file : FilesOf(userFolder, QStringLiteral("*.cti")))
            LoadTemplate(appName, userFolder, file);
    for (const QString& file : FilesOf(standardFolder, QStringLiteral("*.csi")))
        LoadLook(standardFolder, file);
    if (twoFolders)
        for (const QString& file : FilesOf(userFolder, QStringLiteral("*.csi")))
            LoadLook(userFolder, file);
    for (const auto& entry : mList)
        std::stable_sort(entry->mStyleSheetList.begin(), entry->mStyleSheetList.end(),
                         [](const auto& a, const auto& b) { return LessByDescription(a->mDescription, b->mDescription); });
    // Has to run before the list is sorted: getTemplateByName takes the last match, and in load
    // order that is the user folder's copy when both folders hold the same file name.
    LoadSettings(standardFolder, userFolder);
    std::stable_sort(mList.begin(), mList.end(),
                     [](const auto& a, const auto& b) { return LessByDescription(a->mDescription, b->mDescription); });
}

void TDetailsTemplateList::LoadTemplate(const QString& appName, const QString& folder, const QString& fileName)
{
    TXmlDocument document;
    // The names are simply joined, so the folder must end with "/". A file that fails to load is
    // logged and skipped, and the others still load.
    if (!document.LoadFromFile(folder + fileName)) {
        LogMessage(QStringLiteral("Template %1: %2").arg(fileName, document.ErrorText()), false, kLogError,
                   CurrentLogLevel());
        return;
    }
    const TXmlElement root = document.DocumentElement();
    auto entry = std::make_unique<TDetailsTemplate>();
    entry->mAppname = ChildText(root, QStringLiteral("product"));
    entry->mFolderName = folder;
    entry->mXMLFilename = fileName;
    entry->mDescription = Description(root);
    entry->mXSLFilename = ChildText(root, QStringLiteral("filename"));
    entry->mTemplateType = ChildText(root, QStringLiteral("template_type"));
    entry->mHtmlExtComp = ChildText(root, QStringLiteral("html_ext_comp")) == QLatin1String("yes");
    bool ok = false;
    const int itemType = ChildText(root, QStringLiteral("item_type")).toInt(&ok);
    // A missing or non-numeric item type counts as 2.
    entry->mItemType = ok ? itemType : 2;
    // Descriptions for another product, or without an XSL file name, are dropped without a log
    // entry. The product's case does not matter.
    if (entry->mAppname.toLower() != appName.toLower() || entry->mXSLFilename.isEmpty())
        return;
    mList.push_back(std::move(entry));
}

void TDetailsTemplateList::LoadLook(const QString& folder, const QString& fileName)
{
    TXmlDocument document;
    if (!document.LoadFromFile(folder + fileName)) {
        LogMessage(QStringLiteral("Stylesheet %1: %2").arg(fileName, document.ErrorText()), false, kLogError,
                   CurrentLogLevel());
        return;
    }
    const TXmlElement root = document.DocumentElement();
    // The look names its template by the .cti file name, matched exactly. A look whose template
    // was not loaded is dropped.
    TDetailsTemplate* owner = getTemplateByName(ChildText(root, QStringLiteral("templatefilename")));
    if (!owner)
        return;
    auto look = std::make_unique<TStyleSheetItem>();
    look->mFilename = ChildText(root, QStringLiteral("filename"));
    look->mDescription = Description(root);
    // The first look with a given CSS file name stays. The standard folder is read first, so here
    // its entry wins over the user's, unlike with templates.
    const bool known = std::any_of(owner->mStyleSheetList.begin(), owner->mStyleSheetList.end(),
                                   [&look](const auto& other) { return other->mFilename == look->mFilename; });
    if (!known && !look->mFilename.isEmpty())
        owner->mStyleSheetList.push_back(std::move(look));
}

void TDetailsTemplateList::LoadSettings(const QString& standardFolder, const QString& userFolder)
{
    mDetailsViewTemplate = getTemplateByName(StoredValue(kTemplateValue, kDefaultTemplate));
    // A stored template that is gone gives way to the default one; the choice stays null when that
    // is not loaded either.
    if (!mDetailsViewTemplate)
        mDetailsViewTemplate = getTemplateByName(kDefaultTemplate);
    QString css = StoredValue(kCSSValue, kDefaultCSS);
    // The stored name is kept when the CSS file exists in either folder.
    if (!SafeFileExists(standardFolder + css) && (userFolder.isEmpty() || !SafeFileExists(userFolder + css)))
        css = kDefaultCSS;
    // The look must also belong to the chosen template; otherwise none is chosen, even if the CSS
    // file exists.
    mDetailsViewCSS = nullptr;
    if (mDetailsViewTemplate)
        for (const auto& look : mDetailsViewTemplate->mStyleSheetList)
            if (look->mFilename == css)
                mDetailsViewCSS = look.get();
}

void TDetailsTemplateList::SaveSettings() const
{
    if (!Prefs)
        return;
    // File names are stored, not positions, because positions shift when templates are added.
    // Without a choice the stored value stays untouched.
    if (mDetailsViewTemplate)
        Prefs->Ini().WriteString(kSection, kTemplateValue, mDetailsViewTemplate->mXMLFilename);
    if (mDetailsViewCSS)
        Prefs->Ini().WriteString(kSection, kCSSValue, mDetailsViewCSS->mFilename);
}

QString TDetailsTemplateList::DetailsViewTemplatefilename() const
{
    return mDetailsViewTemplate ? mDetailsViewTemplate->GetFileName() : QString();
}

QString TDetailsTemplateList::DetailsViewCSSFileName() const
{
    return mDetailsViewCSS ? mDetailsViewCSS->mFilename : QString();
}

void TDetailsTemplateList::SwitchDetailsTemplate(int index, int cssIndex)
{
    if (index < 0 || index >= int(mList.size()))
        return;
    // The index counts in the sorted order that Templates() gives.
    mDetailsViewTemplate = mList[std::size_t(index)].get();
    if (cssIndex >= 0 && cssIndex < int(mDetailsViewTemplate->mStyleSheetList.size()))
        mDetailsViewCSS = mDetailsViewTemplate->mStyleSheetList[std::size_t(cssIndex)].get();
}

TDetailsTemplate* TDetailsTemplateList::getTemplateByName(const QString& name) const
{
    // The loop runs on after a match on purpose, so that a later entry replaces an earlier one;
    // Init relies on this.
    TDetailsTemplate* found = nullptr;
    for (const auto& entry : mList)
        if (entry->mXMLFilename == name)
            found = entry.get();
    return found;
}
