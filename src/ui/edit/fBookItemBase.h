#pragma once
// The edit-screen layer of items made of sections (stories) with typed
// links: the Contents tab with the list of sections and the Links tab with
// the online links (type "URL") and the local media links.
//
// The tabs work on the screen's own copies of the item's sections and links:
// a section or link dialog edits a copy of its row, written back into the row
// only on Next or OK, and the item receives the rows only when the screen
// writes its controls into it (UpdateItem with the shallow-copies flag). A
// Cancel therefore leaves the item's sections and links as they were.
#include "ui/edit/fDataItemBase.h"

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TSection;
class TTypedURLItem;

class TfmBookItemBase : public TfmDataItemBase {
    Q_OBJECT
public:
    ~TfmBookItemBase() override;

    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;

    // --- Controls ---
    QWidget* tsSection = nullptr;
    QTreeWidget* lvSections = nullptr;
    QWidget* tsLinks = nullptr;
    QTreeWidget* lvLinks = nullptr;
    QTreeWidget* lvMediaLinks = nullptr;

    // --- Commands ---
    QAction* acAddSection = nullptr;
    QAction* acEditSection = nullptr;
    QAction* acRemoveSection = nullptr;
    QAction* acSectionUp = nullptr;
    QAction* acSectionDown = nullptr;
    QAction* acAddURL = nullptr;
    QAction* acEditURL = nullptr;
    QAction* acEditMediaURL = nullptr;
    QAction* acLinkDelete = nullptr;
    QAction* acMediaLinkDelete = nullptr;
    QAction* acLinkUp = nullptr;
    QAction* acLinkDown = nullptr;
    QAction* acMediaLinkUp = nullptr;
    QAction* acMediaLinkDown = nullptr;
    QAction* acViewLink = nullptr;
    QAction* acViewMediaLink = nullptr;
    QAction* acAddLocalFile = nullptr;
    QAction* acAddlocalImageFile = nullptr;

    // --- The rows (the screen's copies) ---
    int SectionCount() const;
    // The section a row holds; nil outside the list.
    TSection* SectionAt(int index) const;
    int LinkCount() const;
    TTypedURLItem* LinkAt(int index) const;
    int MediaLinkCount() const;
    TTypedURLItem* MediaLinkAt(int index) const;

    // --- Callbacks of the section and link dialogs ---
    void GetAddSection(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed);
    void GetEditSection(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed);
    void GetAddURL(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed);
    void GetEditURL(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed);
    void GetEditMediaURL(TGetAction action, TDataItem*& item, bool& nextAllowed, bool& previousAllowed);

    // --- Command handlers ---
    void acAddSectionExecute();
    void acEditSectionExecute();
    void acRemoveSectionExecute();
    void acSectionUpExecute();
    void acSectionDownExecute();
    void acAddURLExecute();
    void acEditURLExecute();
    void acEditMediaURLExecute();
    void acLinkDeleteExecute();
    void acMediaLinkDeleteExecute();
    void acLinkUpExecute();
    void acLinkDownExecute();
    void acMediaLinkUpExecute();
    void acMediaLinkDownExecute();
    void acViewLinkExecute();
    void acViewMediaLinkExecute();
    void acAddLocalFileExecute();
    // Appends local files as media links of type "Other" (the dialog's choice).
    void AddLocalFiles(const QStringList& files);
    // Text dropped on the links list / each line of text dropped on the media list.
    void DropOnLinks(const QString& url, const QString& title);
    void DropOnMediaLinks(const QString& text);
    // Moves the selected section rows before the target row (after it when below).
    void MoveSectionsTo(int targetIndex, bool below);

protected:
    explicit TfmBookItemBase(QWidget* owner);

    void ShowItem(TDataItem* item) override;
    void LoadSettings() override;
    void SaveSettings() override;
    void UpdateInterface() override;
    std::unique_ptr<TTypedURLItem> CreateURLItem() override;

    // --- New virtual operations ---
    // The class of the section dialog; none opens nothing.
    virtual TDataItemFormClass GetSectionFormClass();
    // The class of the link dialog; none opens nothing.
    virtual TDataItemFormClass GetURLFormClass();
    // A new section owned by the edited item (not yet in its list).
    virtual std::unique_ptr<TSection> CreateSection();
    // Fills the row at the index from the section it holds.
    virtual void UpdateSectionRow(int index) = 0;
    // Fills one row's values from its section.
    virtual void FillSectionNode(QTreeWidgetItem* node) = 0;

    // --- Row operations ---
    void AddSectionRow(std::unique_ptr<TSection> section);
    void RemoveSection(int index);
    // Empties the item's section list and fills it with copies of the rows,
    // in row order; an item whose sections equal the rows is left alone.
    void StoreSections(TDataItem* item);
    // The same for the item's links: online rows, then media rows.
    void UpdateAllLinks(TDataItem* item);
    void AddURLToListView(std::unique_ptr<TTypedURLItem> link);
    void UpdateURLInListView(QTreeWidget* list, int index, std::unique_ptr<TTypedURLItem> link);
    void RemoveLinkFromListView(QTreeWidget* list);
    void LinksUp(QTreeWidget* list);
    void LinksDown(QTreeWidget* list);
    // Opens a web address (http and https only) or an existing local file
    // or folder (never a program); false when refused.
    virtual bool OpenLinkTarget(const QString& target, bool local);
    // The localized name of a link type for the media list.
    virtual QString LinkTypeCaption(const QString& urlType) const;

    QTreeWidgetItem* SectionNode(int index) const;
    int SelectedIndex(QTreeWidget* list) const;
    void SelectRow(QTreeWidget* list, int index);

    // The section or link now opened in a dialog (a copy of its row or a
    // new one), and its row.
    std::unique_ptr<TDataItem> mEditItem;
    int mEditItemIndex = -1;

private:
    struct TRowStore;
    void CreateControls();
    void BuildSectionsTab();
    void BuildLinksTab();
    void ConnectCommands();
    void FillLinkRow(QTreeWidgetItem* row, TTypedURLItem* link, bool media);
    void EditLink(QTreeWidget* list, bool media);
    void GetEditLinkOf(QTreeWidget* list, bool media, TGetAction action, TDataItem*& item, bool& nextAllowed,
                       bool& previousAllowed);
    void NewAddURL(bool fromClipboard);
    QTreeWidget* ListOfLink(const TTypedURLItem* link) const;
    void ListKeyPressed(QTreeWidget* list, int key);
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<TRowStore> mRows;

public:
    // --- Image files as links (fBookItemBaseImages.cpp) ---
    // Links the chosen image files as local links of type "Image".
    void AddLocalImageFile();
    // Multi-select picture dialog; one link of the type per file, described
    // by its file name; the next dialog opens in their folder.
    void AddImageFile(const QString& urlType);
};
