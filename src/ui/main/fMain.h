#pragma once
// The main window. For now the frame: caption, menu with About and Exit, the
// log's session header, and the user-message entry point.
#include "services/cLangTable.h"
#include "ui/common/cFormTranslator.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QMenu;
class TdmBookBase;
class TdmGlobal;
class TMainViews;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // Restores a minimised window and brings it to the front.
    void BringToFront();

    // Local changes awaiting synchronisation, counted from item-modified messages.
    int LocalChangeCount() const { return mLocalChangeCount; }

    // Makes a language active in every table and re-texts the bar layer; a
    // language that does not exist makes English active and is stored so.
    void ChangeLanguage(int language);

    TLangTable siLang;

    // --- The views of the open collection ---
    // After a collection is opened or switched: Views()->SetRoot(root), then
    // Views()->RefreshListAndTree(); before it is closed: SetRoot(nullptr).
    TMainViews* Views() const { return mViews; }

protected:
    void customEvent(QEvent* event) override;

private:
    void FormCreate();
    void CreateMenus();
    void FillLanguageMenu();
    void CreateViewMenu();
    void SetSkinType(int skinType);
    // After a change of the list size: the fonts again, then a repaint.
    void FontSizeChanged();

    // The views: folder tree, list, thumbnails, cover flow, cards, and
    // their column, sort and view menus.
    void CreateViews();
    TMainViews* mViews = nullptr;

    int mLocalChangeCount = 0;
    std::unique_ptr<TdmBookBase> mBookModule;
    QPointer<TdmGlobal> mGlobal;
    QMenu* mLanguageMenu = nullptr;
    // After siLang: it leaves the table's handlers before the table goes.
    TFormTranslator mTranslator{siLang};
};
