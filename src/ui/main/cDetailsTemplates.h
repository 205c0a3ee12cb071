#pragma once
// The details page's templates: the ".cti" descriptions of the "view"
// templates and their ".csi" looks in the program's and the user's template
// folders, the chosen template and look (section "XSL" of the settings) and
// the switch the template menu makes. Only what the details page needs.
#include "model/cTemplate.h"

#include <QString>
#include <memory>
#include <vector>

class TDetailsTemplate : public TTemplate {
public:
    // The .cti file's own name: the settings store it.
    QString mXMLFilename;
    QString mTemplateType;
    int mItemType = 2;
    // The looks, in description order; owned.
    std::vector<std::unique_ptr<TStyleSheetItem>> mStyleSheetList;
};

class TDetailsTemplateList {
public:
    static inline const QString kDefaultTemplate = QStringLiteral("view_item_details.cti");
    static inline const QString kDefaultCSS = QStringLiteral("view_item_details_blue.css");

    // (Re)loads the "view" templates of the product from both folders (each
    // ends with "/"; the user folder may be empty) and restores the choice.
    void Init(const QString& appName, const QString& standardFolder, const QString& userFolder);
    // Writes the choice to the settings; nothing when none is made.
    void SaveSettings() const;

    const std::vector<std::unique_ptr<TDetailsTemplate>>& Templates() const { return mList; }
    TDetailsTemplate* DetailsViewTemplate() const { return mDetailsViewTemplate; }
    TStyleSheetItem* DetailsViewCSS() const { return mDetailsViewCSS; }
    QString DetailsViewTemplatefilename() const;
    QString DetailsViewCSSFileName() const;
    // Ignored for an index outside the list; a look index outside the
    // template's looks keeps the current look.
    void SwitchDetailsTemplate(int index, int cssIndex);
    TDetailsTemplate* getTemplateByName(const QString& name) const;

private:
    void LoadTemplate(const QString& appName, const QString& folder, const QString& fileName);
    void LoadLook(const QString& folder, const QString& fileName);
    void LoadSettings(const QString& standardFolder, const QString& userFolder);

    std::vector<std::unique_ptr<TDetailsTemplate>> mList;
    TDetailsTemplate* mDetailsViewTemplate = nullptr;
    TStyleSheetItem* mDetailsViewCSS = nullptr;
};
