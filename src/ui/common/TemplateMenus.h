#pragma once
// Template menus and combo boxes: the entries of one use's templates from
// the template list. A menu entry's data is its tag: template index × 1000,
// plus the look's index for an entry of a look; the caller's handler splits
// it with div and mod 1000 for the list's switch.
#include <QString>
#include <functional>

class QComboBox;
class QMenu;
class TStyleSheetItem;
class TTemplate;
class TTemplateList;

struct TTemplateFilter {
    QString appName;
    QString templateType;
    int itemType = 2;
    // A generated custom template's XSL file left out of the list; empty
    // leaves nothing out.
    QString excludeXslFilename;
};

// The tag of the template with that XSL file and its look with that CSS
// file, as the list holds them now; -1 when the template is gone.
int TemplateMenuTag(const TTemplateList& list, const QString& templateFile, const QString& lookFile);

// Clears the menu and adds one checkable entry per listed template without
// or with one look, a sub-menu of looks for a template with more; the
// current template (and look) is checked. Each entry runs onClick(tag)
// with the tag of its template and look where the list holds them when it
// is chosen, and nothing when the template is no longer listed.
void FillTemplateMenu(QMenu* menu, const TTemplateList& list, const TTemplateFilter& filter,
                      const TTemplate* selectedTemplate, const TStyleSheetItem* selectedCSS,
                      const std::function<void(int tag)>& onClick);

// Clears the combo and adds one item per listed template without looks, or
// per look ("1 : Template - Look"); the item's data is the template's index.
// Selects the item of the named template and CSS file, else keeps the index.
void FillTemplateCombo(QComboBox* combo, const TTemplateList& list, const TTemplateFilter& filter,
                       const QString& selectedTemplate, const QString& selectedCSS);
