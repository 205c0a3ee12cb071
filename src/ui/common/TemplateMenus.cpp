/*
 * Fills menus and combo boxes with the templates that pass a filter, walking the template list in
 * its own order. Both fillers share one filter test but number templates by their place in the
 * unfiltered list, so templates left out leave gaps in the numbers. A menu entry carries file
 * names and works out its tag again when chosen; a combo item carries just the template's index.
 */
#include "ui/common/TemplateMenus.h"

#include "model/cTemplate.h"

#include <QComboBox>
#include <QMenu>

namespace {
bool Passes(const TTemplate& entry, const TTemplateFilter& filter)
{
    // Both tests must pass. The exclusion is an exact, case-sensitive comparison of the XSL file
    // name.
    if (!TTemplateList::Listed(entry, filter.appName, filter.templateType, filter.itemType))
        return false;
    return filter.excludeXslFilename.isEmpty() || entry.mXSLFilename != filter.excludeXslFilename;
}
} // namespace

int TemplateMenuTag(const TTemplateList& list, const QString& templateFile, const QString& lookFile)
{
    // The first template with the file name decides, even if a later one shares it. A look that is
    // not found falls back to the template's base tag: template 3 gives 3002 for its third look
    // and 3000 for a look it no longer has. The scheme holds only while a template has at most
    // 1000 looks.
    const auto& templates = list.Templates();
    for (std::size_t index = 0; index < templates.size(); ++index) {
        const TTemplate& entry = *templates[index];
        if (entry.FileName() != templateFile)
            continue;
        for (std::size_t look = 0; look < entry.mStyleSheetList.size(); ++look)
            if (entry.mStyleSheetList[look]->mFilename == lookFile)
                return int(index) * 1000 + int(look);
        return int(index) * 1000;
    }
    return -1;
}

void FillTemplateMenu(QMenu* menu, const TTemplateList& list, const TTemplateFilter& filter,
                      const TTemplate* selectedTemplate, const TStyleSheetItem* selectedCSS,
                      const std::function<void(int tag)>& onClick)
{
    if (!menu)
        return;
    menu->clear();
    // An entry names its template and look by file, and finds their places
    // when chosen: the list may have been read again since (a template
    // saved elsewhere), and an old position would choose another template.
    const TTemplateList* source = &list;
    // The reference to onClick is enough here because this lambda lives only during the fill; the
    // handler connected below takes its own copy. The list is held by address, so it must outlive
    // the menu's entries.
    const auto addEntry = [&onClick, source](QMenu* parent, const QString& caption, int tag, bool selected,
                                             const QString& templateFile, const QString& lookFile) {
        QAction* action = parent->addAction(caption);
        action->setData(tag);
        action->setCheckable(true);
        action->setChecked(selected);
        QObject::connect(action, &QAction::triggered, parent, [onClick, source, templateFile, lookFile] {
            const int now = TemplateMenuTag(*source, templateFile, lookFile);
            if (now >= 0)
                onClick(now);
        });
    };
    const auto& templates = list.Templates();
    for (std::size_t index = 0; index < templates.size(); ++index) {
        const TTemplate& entry = *templates[index];
        if (!Passes(entry, filter))
            continue;
        // Compared by address: selectedTemplate has to point into this very list, as an equal copy
        // would check nothing.
        const bool selected = &entry == selectedTemplate;
        const int tag = int(index) * 1000;
        if (entry.mStyleSheetList.size() <= 1) {
            addEntry(menu, entry.mDescription, tag, selected, entry.FileName(),
                     entry.mStyleSheetList.empty() ? QString() : entry.mStyleSheetList[0]->mFilename);
            continue;
        }
        QMenu* looks = menu->addMenu(entry.mDescription);
        looks->menuAction()->setData(tag);
        looks->menuAction()->setCheckable(true);
        looks->menuAction()->setChecked(selected);
        for (std::size_t look = 0; look < entry.mStyleSheetList.size(); ++look) {
            const TStyleSheetItem* item = entry.mStyleSheetList[look].get();
            addEntry(looks, item->mDescription, tag + int(look), selected && item == selectedCSS, entry.FileName(),
                     item->mFilename);
        }
    }
}

void FillTemplateCombo(QComboBox* combo, const TTemplateList& list, const TTemplateFilter& filter,
                       const QString& selectedTemplate, const QString& selectedCSS)
{
    if (!combo)
        return;
    // Has to be read before clear(). With 5 kept and only 3 items added, the last line selects 2;
    // with no items it selects -1.
    const int kept = combo->currentIndex();
    combo->clear();
    int selected = -1;
    const auto& templates = list.Templates();
    for (std::size_t index = 0; index < templates.size(); ++index) {
        const TTemplate& entry = *templates[index];
        if (!Passes(entry, filter))
            continue;
        const bool templateMatches = entry.mXMLFilename == selectedTemplate;
        if (entry.mStyleSheetList.empty()) {
            if (templateMatches)
                selected = combo->count();
            combo->addItem(entry.mDescription, int(index));
            continue;
        }
        for (std::size_t look = 0; look < entry.mStyleSheetList.size(); ++look) {
            const TStyleSheetItem& item = *entry.mStyleSheetList[look];
            if (templateMatches && item.mFilename == selectedCSS)
                selected = combo->count();
            // The two descriptions go in through one arg() call, so a "%3" inside a template's
            // description is not taken for a placeholder.
            combo->addItem(QStringLiteral("%1 : %2 - %3").arg(look + 1).arg(entry.mDescription, item.mDescription),
                           int(index));
        }
    }
    // Clearing reset the index; an unmatched choice keeps the old one.
    combo->setCurrentIndex(selected >= 0 ? selected : std::min(kept, combo->count() - 1));
}
