#pragma once
// Templates: an XSL style sheet described by a ".cti" file beside it, with
// its CSS looks described by ".csi" files; and the program's one template
// list, which finds the descriptions in the standard and the user template
// folders and keeps the current template and look of each use (details
// page, add-screen preview, export details pages, print) in section "XSL"
// of the settings. Menus and combo boxes are filled by the window layer
// (ui/common/TemplateMenus.h) from what this list holds.
#include "model/cTemplateGeneration.h"

#include <QString>
#include <memory>
#include <vector>

class TColumnFieldRefList;
class TRootItem;
class TXmlElement;

// One CSS look of a template.
class TStyleSheetItem {
public:
    virtual ~TStyleSheetItem() = default;

    // Fills file name and description (by the interface language) from a
    // description's root element.
    void LoadFromXMLNode(const TXmlElement& root);

    // The CSS file the template's XSL links (in either template folder).
    QString mFilename;
    QString mDescription;
};

// The looks of one template; owns them.
class TStyleSheetList : public std::vector<std::unique_ptr<TStyleSheetItem>> {
public:
    TStyleSheetItem* getItem(int index) const
    {
        return index >= 0 && index < int(size()) ? at(std::size_t(index)).get() : nullptr;
    }
    // True when a look with the same file name (case-sensitive) is listed.
    bool Contains(const TStyleSheetItem& look) const;
    // Each element with the tag below the node becomes a look unless one
    // with its file name is listed; with overwrite the list is emptied first.
    void LoadDataListFromXMLNode(const TXmlElement& node, const QString& itemTag, bool overwrite);
};

class TTemplate {
public:
    virtual ~TTemplate() = default;

    // Reads a ".cti" description; true when it belongs to the product
    // (compared without regard to case) and names an XSL file. An unreadable
    // file shows its message and is rejected.
    bool LoadFromFile(const QString& appName, const QString& folder, const QString& fileName);

    // The XSL file's full name: mFolderName + mXSLFilename.
    QString GetFileName() const { return mFolderName + mXSLFilename; }
    QString FileName() const { return GetFileName(); }

    QString mAppname;
    // Ends with a path delimiter.
    QString mFolderName;
    QString mDescription;
    QString mXSLFilename;
    // The .cti file's own name: the settings store it.
    QString mXMLFilename;
    QString mTemplateType;
    int mItemType = 2;
    bool mSupportsThumbnails = false;
    bool mSupportsImages = false;
    bool mSupportsNavigation = false;
    bool mSupportsStitching = false;
    TStyleSheetList mStyleSheetList;
    int mGenerateTableRows = 0;
    int mGenerateTableCols = 0;
    bool mGenerateTableIncThumbs = false;
    int mGenerateItemCount = 0;
    // Asks for an HTML 4.01 Transitional document-type line in shown pages.
    bool mHtmlExtComp = false;
    bool mNoFontScaling = false;
};

// The template types in use.
inline const QString kTemplateTypeView = QStringLiteral("view");
inline const QString kTemplateTypePreview = QStringLiteral("preview");
inline const QString kTemplateTypeExportIndex = QStringLiteral("exportindex");
inline const QString kTemplateTypeExportDetails = QStringLiteral("exportdetails");
inline const QString kTemplateTypePrint = QStringLiteral("print");
inline const QString kTemplateTypePrintLoans = QStringLiteral("printloans");

class TTemplateList {
public:
    // The four uses, in the order their settings are restored.
    enum class TUse { DetailsView, Preview, ExportDetails, Print };
    static constexpr int kUseCount = 4;

    // Stored names and their defaults in section "XSL".
    struct TUseSettings {
        QString templateValue;
        QString templateDefault;
        QString cssValue;
        QString cssDefault;
        // The type a template must have to serve the use.
        QString templateType;
    };
    static const TUseSettings& SettingsOf(TUse use);

    TTemplateList();
    ~TTemplateList();
    TTemplateList(const TTemplateList&) = delete;
    TTemplateList& operator=(const TTemplateList&) = delete;

    // (Re)loads every description of both folders (each ends with "/"; the
    // user folder may be empty) and restores the four choices.
    void Init(const QString& appName, const QString& standardFolder, const QString& userFolder);
    // Writes the choices of the uses that have one; others stay untouched.
    void SaveSettings() const;

    // All loaded templates, sorted by description.
    const std::vector<std::unique_ptr<TTemplate>>& Templates() const { return mList; }
    // Index of a template in the list, -1 when not listed.
    int IndexOf(const TTemplate* entry) const;

    // The template with the .cti name (case-sensitive); the last when several.
    TTemplate* getTemplateByName(const QString& name) const;
    // The template's look with the CSS file name; the last when several.
    static TStyleSheetItem* getCSSByName(const TTemplate* entry, const QString& name);

    TTemplate* CurrentTemplate(TUse use) const { return mCurrent[Slot(use)].tmpl; }
    TStyleSheetItem* CurrentCSS(TUse use) const { return mCurrent[Slot(use)].css; }
    // Folder + XSL file of the current template; empty when none.
    QString CurrentTemplateFileName(TUse use) const;
    // The current look's CSS file name; empty when none.
    QString CurrentCSSFileName(TUse use) const;
    // Ignored for an index outside the list; a look index outside the
    // template's looks keeps the current look.
    void Switch(TUse use, int index, int cssIndex);

    TTemplate* DetailsViewTemplate() const { return CurrentTemplate(TUse::DetailsView); }
    TStyleSheetItem* DetailsViewCSS() const { return CurrentCSS(TUse::DetailsView); }
    QString DetailsViewTemplatefilename() const { return CurrentTemplateFileName(TUse::DetailsView); }
    QString DetailsViewCSSFileName() const { return CurrentCSSFileName(TUse::DetailsView); }
    void SwitchDetailsTemplate(int index, int cssIndex) { Switch(TUse::DetailsView, index, cssIndex); }

    TTemplate* PreviewTemplate() const { return CurrentTemplate(TUse::Preview); }
    TStyleSheetItem* PreviewCSS() const { return CurrentCSS(TUse::Preview); }
    QString PreviewTemplatefilename() const { return CurrentTemplateFileName(TUse::Preview); }
    QString PreviewCSSFileName() const { return CurrentCSSFileName(TUse::Preview); }
    void SwitchPreviewTemplate(int index, int cssIndex) { Switch(TUse::Preview, index, cssIndex); }

    TTemplate* ExportDetailsTemplate() const { return CurrentTemplate(TUse::ExportDetails); }
    TStyleSheetItem* ExportDetailsCSS() const { return CurrentCSS(TUse::ExportDetails); }
    QString ExportDetailsTemplatefilename() const { return CurrentTemplateFileName(TUse::ExportDetails); }
    QString ExportDetailsCSSFileName() const { return CurrentCSSFileName(TUse::ExportDetails); }
    void SwitchExportDetailsTemplate(int index, int cssIndex) { Switch(TUse::ExportDetails, index, cssIndex); }

    TTemplate* PrintTemplate() const { return CurrentTemplate(TUse::Print); }
    TStyleSheetItem* PrintCSS() const { return CurrentCSS(TUse::Print); }
    QString PrintTemplatefilename() const { return CurrentTemplateFileName(TUse::Print); }
    QString PrintCSSFileName() const { return CurrentCSSFileName(TUse::Print); }
    void SwitchPrintTemplate(int index, int cssIndex) { Switch(TUse::Print, index, cssIndex); }
    void SetPrintTemplateByName(const QString& name);

    // Whether a template belongs in a menu or combo of a use: the product
    // (exact case), type and list type match.
    static bool Listed(const TTemplate& entry, const QString& appName, const QString& templateType, int itemType);

    // --- Generated list templates ---
    // The columns of a generated list layout; list type 2 until
    // LoadGenerateSettings gives it another.
    TColumnFieldRefList& GenerateFieldList() const { return *mGenerateFieldList; }
    // An empty column list of the list type in its place.
    TColumnFieldRefList& NewGenerateFieldList(int listType);
    // Gives the column list the list type (its columns stored for the
    // template type, else the list type's defaults) and reads the other
    // choices from section "TemplateGeneration\<type>"; the thumbnail-table
    // flag stays as it is.
    void LoadGenerateSettings(int listType, const QString& templateType);
    // Writes the XSL, its CSS and (saveToList) the ".cti" into the user
    // template folder from the sources, with the current choices; the
    // header and body cells come from the column list. False with a message
    // naming the file when one cannot be written.
    bool DoGenerateTemplate(int listType, const QString& templateType, bool saveToList, const QString& inputFileName,
                            const QString& xslFileName, QString& error);
    // "<type>_<list name>_customlist.xsl".
    QString getCustomTemplateFilename(int listType, const QString& templateType) const;
    // The one custom template of a use, never listed; its XSL is generated
    // from the source when the user folder does not hold it yet. Nil when
    // it is missing and cannot be made.
    TTemplate* getCustomTemplate(const QString& inputFilename, int listType, const QString& templateType);

    // The choices generation reads (title, font, colours, table size, ...).
    TTemplateGenerateSettings mGenerate;

private:
    struct TChoice {
        TTemplate* tmpl = nullptr;
        TStyleSheetItem* css = nullptr;
    };
    static std::size_t Slot(TUse use) { return std::size_t(use); }

    void LoadTemplates(const QString& appName, const QString& folder);
    void LoadStylesheetDescription(const QString& folder, const QString& fileName);
    void LoadSettings(const QString& standardFolder, const QString& userFolder);

    std::vector<std::unique_ptr<TTemplate>> mList;
    TChoice mCurrent[kUseCount];
    std::unique_ptr<TColumnFieldRefList> mGenerateFieldList;
    std::unique_ptr<TTemplate> mCustomTemplate;
};

// The source a list layout is generated from: "<type>_template.xsl", or
// "<type>thumb_template.xsl" for a thumbnail table, in the program folder,
// with its ".css" beside it and "template.cti" for saved templates.
QString TemplateGenerationSource(const QString& templateType, bool thumbnails);

// The program's template list, created on first use and kept to the end.
TTemplateList& TemplateList();
