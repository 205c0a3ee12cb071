// The view commands of the main window: the four views, the filter switch,
// empty folders, the alphabet bar, the two context bars with their "more"
// menus, the toolbar reset, the language menu and the card and thumbnail
// measures. Also where the arranging parts of the window are created.
#include "ui/main/fMainBase.h"

#include "filters/cFilter.h"
#include "filters/cFilterManager.h"
#include "ui/main/cQuickSearchEdit.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFirstLetters.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/BarStrings.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/SortTitle.h"
#include "services/cComicPrefs.h"
#include "services/dLocalisation.h"
#include "ui/main/cAlphabetBar.h"
#include "ui/main/cMainViews.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {
// Creates the view commands, alphabet bar, context bars and card scroll bar of the main window and
// keeps them in step with selection, filters and language. CreateArrangeControls has to run first;
// InitArrangement then applies the loaded settings, and ConnectArrangeHooks lets the views call
// back for refreshes. A clicked letter becomes a filter, refreshes the views and ends in a repaint
// of the bar. Context bar buttons are collected in one fit object per bar, and FitBarIntoPanel
// shares them out by the panel's width. The view numbers 0 to 3 mean list, thumbnails, cover flow
// and cards throughout.
constexpr int kFirstLetterField = 217;

// Runs a step whenever the watched panel is resized.
class TResizeWatcher : public QObject {
public:
    TResizeWatcher(QObject* parent, std::function<void()> onResize)
        : QObject(parent), mOnResize(std::move(onResize))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A widget already has its new size when the resize event arrives, so the step can read
        // the panel's width directly. The event is then passed on as usual.
        if (event->type() == QEvent::Resize)
            mOnResize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> mOnResize;
};

// The object name matters: other methods find these actions again with findChild. The owner
// deletes them.
QAction* NamedAction(QObject* owner, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}
} // namespace

// Both the alphabet bar and the collection strip are inserted into pnParent's layout. The strip
// comes later and at index 0, so it ends up ahead of the alphabet bar.
void TfmMainBase::CreateArrangeControls()
{
    CreateLayoutControls();
    CreateViewCommands();
    CreateContextBars();
    CreateStatisticsControls();
    CreateCollectionTabs();
}

// --- Views, filter switch and empty folders ---------------------------------

void TfmMainBase::CreateViewCommands()
{
    acEnableFilter = NamedAction(this, "acEnableFilter", QStringLiteral("Filter &On/Off"));
    acEnableFilter->setCheckable(true);
    acEnableFilter->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    connect(acEnableFilter, &QAction::triggered, this, [this] { acEnableFilterExecute(); });
    // Adding the action to the window makes its shortcut work even when no menu or toolbar holds
    // it.
    addAction(acEnableFilter);
    acResetToolbar = NamedAction(this, "acResetToolbar", QStringLiteral("&Reset"));
    acResetToolbar->setToolTip(QStringLiteral("Reset Default Toolbar"));
    connect(acResetToolbar, &QAction::triggered, this, [this] { acResetToolbarExecute(); });
    connect(acShowEmptyFolders, &QAction::triggered, this, [this] { acShowEmptyFoldersExecute(); });
    connect(acShowAlphabetBar, &QAction::triggered, this, [this] { acShowAlphabetBarExecute(); });

    pnAlphabetBar = new TAlphabetBar(pnParent);
    pnAlphabetBar->hide();
    // The bar goes directly before the explorer panel. If pnExplorer is not in this layout,
    // indexOf gives -1 and the bar is appended at the end.
    if (auto* layout = qobject_cast<QBoxLayout*>(pnParent->layout()))
        layout->insertWidget(layout->indexOf(pnExplorer), pnAlphabetBar);
    pmAlphabetBarMenu = new QMenu(this);
    pmAlphabetBarMenu->setObjectName(QStringLiteral("pmAlphabetBarMenu"));
    QAction* hide = pmAlphabetBarMenu->addAction(QStringLiteral("Hide"));
    hide->setObjectName(QStringLiteral("miHideAlphabetBar"));
    // The toggle serves as a hide command here, since this menu is requested from the bar itself,
    // which must be showing for that.
    connect(hide, &QAction::triggered, this, [this] { acShowAlphabetBarExecute(); });
    connect(pnAlphabetBar, &TAlphabetBar::LetterClicked, this, [this](int code) { OnAlphabetLetterClick(code); });
    connect(pnAlphabetBar, &TAlphabetBar::MenuRequested, this,
            [this](const QPoint& position) { pmAlphabetBarMenu->popup(position); });

    // The menus of the main menu exist before it is first built.
    BuildShelfLookMenu();
    sbCards = new QScrollBar(Qt::Vertical, pnList);
    sbCards->setObjectName(QStringLiteral("sbCards"));
    sbCards->hide();
    // The bar scrolls the cards by rows.
    connect(sbCards, &QScrollBar::valueChanged, this, [this](int row) {
        int perRow = 0;
        int rows = 0;
        GetCardGridMetrics(perRow, rows);
        // With no cards view, no model or no measurable card there is no row length to work with,
        // so the scroll is dropped.
        auto* cards = qobject_cast<QListView*>(ViewControl(3));
        if (!cards || !cards->model() || perRow <= 0)
            return;
        mCardScrollPos = row;
        // A row becomes the index of its first card: row 3 with 4 cards a row is card 12. The
        // limit covers a full last row: 48 cards give a maximum of 12, and 12 * 4 = 48 is cut to
        // 47, the last card.
        const QModelIndex top = cards->model()->index(std::min(row * perRow, cards->model()->rowCount() - 1), 0);
        if (top.isValid())
            cards->scrollTo(top, QAbstractItemView::PositionAtTop);
    });
}

// The order of the actions must match the tab numbers, because the index decides which one is
// ticked: tab 3 ticks acCardsView and unticks the other three. Null entries are skipped.
void TfmMainBase::SwitchViewTab(int tab)
{
    QAction* actions[] = {acListView, acThumbnailView, acCoverFlow, acCardsView};
    tcMain->setCurrentIndex(tab);
    ShowView(tab);
    for (int i = 0; i < 4; ++i)
        if (actions[i])
            actions[i]->setChecked(i == tab);
    UpdateInterface();
}

// Applies the filter switch. With text in the quick search and the switch on, the search runs
// again; otherwise the trees are rebuilt under the new setting. Switching off leaves the typed
// text in place, so switching on again can search for it.
void TfmMainBase::acEnableFilterExecute()
{
    // The current item is read before the trees are rebuilt, so that RestoreState can be given it
    // afterwards.
    TDataItem* current = GetCurrentItem();
    mActiveFilterEnabled = acEnableFilter->isChecked();
    const QString text = beQuickSearch ? beQuickSearch->text() : QString();
    if (!text.isEmpty() && mActiveFilterEnabled) {
        DoQuickSearch(text);
    } else {
        if (text.isEmpty())
            ClearQuickSearch();
        // The state is saved before the lock and the rebuild, and restored only after the lock is
        // released. Events are ignored in between, so the half-built trees trigger no reactions.
        SaveState();
        LockState();
        mIgnoreEvents = true;
        InitTree();
        RefreshCollectionTree();
        RefreshListTree();
        mIgnoreEvents = false;
        UnlockState();
        RestoreState(current, true, true);
        UpdateInterface();
    }
    // The saved filters' ticks follow the switch.
    BuildFilterMenu();
    CalcStats(mGroupFieldPreset, true, true);
}

void TfmMainBase::acShowEmptyFoldersExecute()
{
    // The member is set before the refresh, so the tree is rebuilt under the new setting.
    mShowEmptyFolders = acShowEmptyFolders->isChecked();
    RefreshCollectionTree();
    UpdateInterface();
}

// --- Alphabet bar -------------------------------------------------------------

bool TfmMainBase::IsFirstLetterField(int fieldID) const
{
    return Root() && fieldID == Root()->FirstLetterFieldID();
}

void TfmMainBase::BuildAlphabetBar()
{
    // Nothing is built for a hidden bar, so SetAlphabetBarVisible must show it before calling
    // here. Labels come first, then their state, then their layout.
    if (!pnAlphabetBar || pnAlphabetBar->isHidden())
        return;
    pnAlphabetBar->BuildLabels(LangText(QStringLiteral("strAll"), QStringLiteral("All")));
    UpdateAlphabetBar();
    LayoutAlphabetBar();
}

// Works out which letters have items, then hands letters, selection and skin to the bar before
// painting it. Without the letter field every letter counts as absent.
void TfmMainBase::UpdateAlphabetBar()
{
    TRootItem* root = Root();
    if (!root || !pnAlphabetBar)
        return;
    std::array<bool, 128> present{};
    TDataField* field = root->MetaInfo() ? root->MetaInfo()->FieldList().getField(kFirstLetterField) : nullptr;
    TFilterManager* filters = FilterManager();
    if (field) {
        // The letters of the items the other filters let through.
        if (filters)
            filters->ClearAlphabetFilter();
        TByteSet statuses;
        // Bit s of the mask admits status s: a mask of 0x05 gives statuses 0 and 2. Without the
        // main views all eight are admitted.
        const quint8 mask = MainViews() ? MainViews()->mCollectionStatusFilter : 0xFF;
        for (int s = 0; s < 8; ++s)
            if (mask & (1u << s))
                statuses.Include(s);
        // With the filter switch off a null filter is passed, so the main filter does not narrow
        // the letters.
        TFilter* active = filters && mActiveFilterEnabled ? filters->ActiveMainFilter() : nullptr;
        int none = 0;
        const auto mark = [&present](const QString& text) {
            const int code = TAlphabetBar::FirstLetterCode(text.trimmed());
            if (code > 0)
                present[std::size_t(code)] = true;
        };
        {
            // The inner block ends the scope object as soon as the counts are refreshed, before
            // the letter list is read.
            const TFirstLetterLookupScope keepLetters(root->DynLetterList());
            root->RefreshLookupFieldRefCount(field, nullptr, active, statuses, false, none);
        }
        if (TSortLookupList* letters = root->DynLetterList())
            for (TDataItem* entry : *letters)
                if (entry && static_cast<TLookupItem*>(entry)->RefCount() > 0)
                    mark(static_cast<TLookupItem*>(entry)->DisplayString());
        // Puts the letter filter back as it was before the count. A selection of 0 means all
        // letters and needs no filter.
        if (mCurrentAlphabetSelection > 0 && filters)
            filters->CreateAlphabetFilter(mListType, QString(QChar(mCurrentAlphabetSelection)), kFirstLetterField);
    }
    pnAlphabetBar->SetPresent(present);
    pnAlphabetBar->SetSelected(mCurrentAlphabetSelection);
    pnAlphabetBar->SetDarkSkin(TAppSkins::GetSkinType() == kSkinDark);
    pnAlphabetBar->Paint();
}

void TfmMainBase::RefreshAlphabetBar()
{
    // isVisible also asks whether the parents are showing, unlike the isHidden test in
    // BuildAlphabetBar. A bar that is not on screen, or has no labels yet, skips the count.
    if (pnAlphabetBar && pnAlphabetBar->HasLabels() && pnAlphabetBar->isVisible())
        UpdateAlphabetBar();
}

void TfmMainBase::LayoutAlphabetBar()
{
    if (pnAlphabetBar)
        pnAlphabetBar->LayoutLabels();
}

void TfmMainBase::SetAlphabetBarVisible(bool visible)
{
    // Returns early when the bar is already in the wanted state, so neither the labels nor the
    // caption are set again.
    if (!pnAlphabetBar || visible == !pnAlphabetBar->isHidden())
        return;
    mShowAlphabetBar = visible;
    // The bar must be shown before BuildAlphabetBar, which does nothing while it is hidden.
    pnAlphabetBar->setVisible(visible);
    acShowAlphabetBar->setText(LangText(QStringLiteral("strShowAlphabetBar"), QStringLiteral("Show Alphabet Bar")));
    if (visible) {
        BuildAlphabetBar();
        acShowAlphabetBar->setText(LangText(QStringLiteral("strHideAlphabetBar"), QStringLiteral("Hide Alphabet Bar")));
    }
}

void TfmMainBase::acShowAlphabetBarExecute()
{
    // Asks for the opposite of the present state; a missing bar asks for false, which changes
    // nothing.
    SetAlphabetBarVisible(pnAlphabetBar && pnAlphabetBar->isHidden());
    // Either way of toggling goes back to all letters, so a bar being hidden does not leave its
    // filter behind. The labels still exist after hiding, so this test passes then too.
    if (pnAlphabetBar && pnAlphabetBar->HasLabels())
        OnAlphabetLetterClick(TAlphabetBar::kAll);
}

// The letter becomes the filter (all: none), and the views follow.
void TfmMainBase::OnAlphabetLetterClick(int code)
{
    // Zero stands for no letter, so the other methods test for a value above 0. A code of 65 is
    // stored as it is and filters by "A".
    mCurrentAlphabetSelection = code == TAlphabetBar::kAll ? 0 : code;
    if (TFilterManager* filters = FilterManager()) {
        if (mCurrentAlphabetSelection > 0)
            filters->CreateAlphabetFilter(mListType, QString(QChar(mCurrentAlphabetSelection)), kFirstLetterField);
        else
            filters->ClearAlphabetFilter();
    }
    // The views get the selection before the refresh, which would otherwise run with the previous
    // letter.
    if (TMainViews* views = MainViews())
        views->mCurrentAlphabetSelection = mCurrentAlphabetSelection;
    // Before the layout is initialised only the filter and the selection are stored, without a
    // refresh.
    if (Root() && mLayoutInitialized)
        DoRefresh();
    UpdateAlphabetBar();
}

// --- Context bars -----------------------------------------------------------------

void TfmMainBase::CreateContextBars()
{
    // The last four parameters are references to the window's pointers, which the helper fills in.
    // Each call thus sets the panel, bar, more button and menu of one context bar.
    const auto makeBar = [this](const char* panelName, const char* barName, const char* moreName,
                                const char* menuName, QWidget*& panel, QToolBar*& bar, QToolButton*& more,
                                QMenu*& menu) {
        panel = new QWidget(pnList);
        panel->setObjectName(QString::fromLatin1(panelName));
        // Without this the panel would not paint the background colour that PaintContextPanels
        // puts into its palette.
        panel->setAutoFillBackground(true);
        panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar = new QToolBar(panel);
        bar->setObjectName(QString::fromLatin1(barName));
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setFloatable(false);
        bar->setMovable(false);
        menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(menuName));
        more = new QToolButton(panel);
        more->setObjectName(QString::fromLatin1(moreName));
        more->setText(QStringLiteral("..."));
        more->setPopupMode(QToolButton::InstantPopup);
        more->setMenu(menu);
        more->hide();
        layout->addWidget(bar, 1);
        layout->addWidget(more);
        panel->hide();
        // Each panel is inserted at index 0, so the second one made stands before the first.
        if (auto* listLayout = qobject_cast<QBoxLayout*>(pnList->layout()))
            listLayout->insertWidget(0, panel);
    };
    makeBar("pnContext", "bcContext", "btContextMore", "pmContextMore", pnContext, bcContext, btContextMore,
            pmContextMore);
    makeBar("pnMultipleContext", "bcMultipleContext", "btMultipleContextMore", "pmMultipleContextMore",
            pnMultipleContext, bcMultipleContext, btMultipleContextMore, pmMultipleContextMore);
    // A resized panel fits its bar again.
    pnContext->installEventFilter(new TResizeWatcher(this, [this] {
        // Fitting is skipped while events are ignored, so a resize during a rebuild does not lay
        // out a half-filled bar.
        if (!mIgnoreEvents)
            FitBarIntoPanel(bcContext, pmContextMore);
    }));
    pnMultipleContext->installEventFilter(new TResizeWatcher(this, [this] {
        if (!mIgnoreEvents)
            FitBarIntoPanel(bcMultipleContext, pmMultipleContextMore);
    }));
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } commands[] = {{"cmdEditCurrentItem", "Edit", "Edit"},
                    {"cmdRemoveCurrentItem", "Remove", "Remove"},
                    {"cmdUpdateCurrentItem", "Update", "Update"},
                    {"cmdContextEdit", "Edit", "Edit Selected Item"},
                    {"cmdContextRemove", "Remove", "Remove"},
                    {"cmdContextUpdateFromAlmanex", "Update", "Update"}};
    // This loop must run before the connections below, which find the new actions by name.
    for (const auto& command : commands) {
        QAction* action = NamedAction(this, command.name, QString::fromLatin1(command.caption));
        action->setToolTip(QString::fromLatin1(command.hint));
    }
    connect(findChild<QAction*>(QStringLiteral("cmdEditCurrentItem")), &QAction::triggered, this,
            [this] { acEditItemExecute(); });
    connect(findChild<QAction*>(QStringLiteral("cmdRemoveCurrentItem")), &QAction::triggered, this,
            [this] { acRemoveItemExecute(); });
    connect(findChild<QAction*>(QStringLiteral("cmdContextEdit")), &QAction::triggered, this,
            [this] { acBatchEditExecute(); });
    connect(findChild<QAction*>(QStringLiteral("cmdContextRemove")), &QAction::triggered, this,
            [this] { acRemoveItemExecute(); });
}

// Only the fit object learns of the button here. A call to FitBarIntoPanel has to follow before
// the bar shows it. A bar other than bcContext is taken as the multiple selection bar.
void TfmMainBase::AddBarButton(QToolBar* bar, QAction* button)
{
    if (!bar || !button)
        return;
    (bar == bcContext ? mCurrentBarFit : mMultipleBarFit).Add(button);
}

// The result tells the caller whether a new fit is needed; a missing bar or button counts as no
// change.
bool TfmMainBase::SetBarButtonShown(QToolBar* bar, QAction* button, bool shown)
{
    if (!bar || !button)
        return false;
    return (bar == bcContext ? mCurrentBarFit : mMultipleBarFit).SetShown(button, shown);
}

void TfmMainBase::FillCurrentItemBar()
{
    // Clearing first keeps a refill from adding the same buttons twice.
    mCurrentBarFit.Clear();
    for (const char* name : {"cmdEditCurrentItem", "cmdRemoveCurrentItem", "cmdUpdateCurrentItem"})
        AddBarButton(bcContext, findChild<QAction*>(QString::fromLatin1(name)));
}

void TfmMainBase::FillMultipleSelectionBar()
{
    mMultipleBarFit.Clear();
    for (const char* name : {"cmdContextEdit", "cmdContextRemove", "cmdContextUpdateFromAlmanex"})
        AddBarButton(bcMultipleContext, findChild<QAction*>(QString::fromLatin1(name)));
}

// The results are not used for a new fit: the bar is visible only with a current item, so these
// two buttons stay shown as long as it is, and a reappearing bar is fitted anyway.
void TfmMainBase::UpdateCurrentItemButtons()
{
    const bool current = GetCurrentItem() != nullptr;
    for (const char* name : {"cmdEditCurrentItem", "cmdRemoveCurrentItem"})
        SetBarButtonShown(bcContext, findChild<QAction*>(QString::fromLatin1(name)), current);
}

void TfmMainBase::FitBarIntoPanel(QToolBar* bar, QMenu* moreMenu)
{
    if (!bar)
        return;
    const bool current = bar == bcContext;
    QWidget* panel = current ? pnContext : pnMultipleContext;
    QToolButton* more = current ? btContextMore : btMultipleContextMore;
    // The more button's place counts as taken, so showing it never pushes
    // the last button off.
    const int width = panel->width() - (more ? more->sizeHint().width() : 0);
    (current ? mCurrentBarFit : mMultipleBarFit).Fit(bar, moreMenu, more, width);
}

void TfmMainBase::PaintContextPanels()
{
    const QColor skin = TAppSkins::GetSkinColor();
    for (QWidget* panel : {pnContext, pnMultipleContext})
        if (panel) {
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, skin);
            panel->setPalette(palette);
        }
}

// Shows the bar for a single current item. Missing preferences count as the bar being switched on.
// A new fit is made on request or when the bar has just appeared, so plain selection changes cost
// little.
void TfmMainBase::UpdateContextBar(bool relayout)
{
    if (!pnContext)
        return;
    // A multiple selection has its own bar in this one's place: the views
    // never move down for a second bar.
    const bool show = GetCurrentItem() != nullptr && (!Prefs || Prefs->ShowContextBar()) && GetSelectedCount() <= 1;
    // This has to be read before setVisible, after which a newly shown panel could not be told
    // from one that was there already.
    const bool appeared = show && pnContext->isHidden();
    pnContext->setVisible(show);
    if (appeared)
        FillCurrentItemBar();
    UpdateCurrentItemButtons();
    if (relayout || appeared)
        FitBarIntoPanel(bcContext, pmContextMore);
    PaintContextPanels();
}

// Shows the bar from two selected items on. Each button also needs its command enabled, and the
// buttons are fitted again only on request or when one of them changed.
void TfmMainBase::UpdateMultipleContextBar(bool relayout)
{
    if (!pnMultipleContext)
        return;
    const int selected = GetSelectedCount();
    QAction* edit = findChild<QAction*>(QStringLiteral("cmdContextEdit"));
    QAction* remove = findChild<QAction*>(QStringLiteral("cmdContextRemove"));
    bool changed = SetBarButtonShown(bcMultipleContext, edit, selected > 1 && acBatchEdit && acBatchEdit->isEnabled());
    // The call stands on the left of the or: with changed first, a true value would skip it and
    // leave the remove button in its old state.
    changed = SetBarButtonShown(bcMultipleContext, remove, selected > 1 && acRemoveItem && acRemoveItem->isEnabled()) ||
              changed;
    pnMultipleContext->setVisible(selected > 1);
    // The selection's count leads the bar.
    CreateStatusPanes();
    // The label is moved into this panel just once; inserting it into the layout also makes the
    // panel its parent, so the test fails on later calls.
    if (laSelectionCount && laSelectionCount->parentWidget() != pnMultipleContext)
        if (auto* layout = qobject_cast<QBoxLayout*>(pnMultipleContext->layout()))
            layout->insertWidget(0, laSelectionCount);
    if (laSelectionCount)
        laSelectionCount->setVisible(selected > 1);
    if (relayout || changed)
        FitBarIntoPanel(bcMultipleContext, pmMultipleContextMore);
    // The menu's contents are known only after the fit, so the more button is decided last: no
    // overflow, no button.
    btMultipleContextMore->setVisible(selected > 1 && !pmMultipleContextMore->isEmpty());
    PaintContextPanels();
}

// Refills before it updates, as the update methods only switch and fit the buttons already
// collected. Passing true forces the fit even if nothing seems changed.
void TfmMainBase::RefreshContextBars()
{
    FillCurrentItemBar();
    UpdateContextBar(true);
    FillMultipleSelectionBar();
    UpdateMultipleContextBar(true);
}

// --- Toolbar reset ---------------------------------------------------------------

void TfmMainBase::acResetToolbarExecute()
{
    if (Prefs) {
        // The designed layout the start stored.
        const QByteArray designed = Prefs->Ini().ReadBinaryData(QStringLiteral("Bars\\BarDefault"), QStringLiteral("Layout"));
        // With no stored layout the present one stays, and only the menus and bars are rebuilt.
        if (!designed.isEmpty())
            restoreState(designed);
    }
    BuildMainMenu();
    BuildFolderPresetMenu();
    BuildColumnMenu();
    BuildSortMenu();
    InitQuickSearchFields();
    RefreshContextBars();
    BuildFilterMenu();
    BuildShelfLookMenu();
    UpdateReadOnlyCommands();
    ShowView(tcMain->currentIndex());
    RefreshCollectionTabs();
    UpdateInterface();
}

// --- Language ----------------------------------------------------------------------

void TfmMainBase::BuildLanguageMenu()
{
    if (!subLanguage)
        subLanguage = findChild<QMenu*>(QStringLiteral("subLanguage"));
    if (!subLanguage)
        return;
    const TLangDispatcher& dispatcher = dmLocalisation().siLangDisp;
    // A triggered language command may still be running: it goes later.
    for (QAction* action : subLanguage->actions()) {
        subLanguage->removeAction(action);
        // Only actions the menu owns are deleted; those belonging to something else are just taken
        // out.
        if (action->parent() == subLanguage)
            action->deleteLater();
    }
    auto* group = new QActionGroup(subLanguage);
    // Languages are numbered from 1. With none loaded the upper limit is still 1, which gives a
    // single entry named English.
    for (int language = 1; language <= std::max(1, dispatcher.LanguageCount()); ++language) {
        const QString name = dispatcher.LanguageCount() > 0 ? dispatcher.LanguageName(language) : QStringLiteral("English");
        auto* action = new QAction(name, subLanguage);
        action->setCheckable(true);
        action->setData(language);
        action->setChecked(language == dispatcher.ActiveLanguage());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, language] { SetLanguage(language); });
        subLanguage->addAction(action);
    }
    subLanguage->addSeparator()->setParent(subLanguage);
    auto* refresh = new QAction(QStringLiteral("&Refresh"), subLanguage);
    refresh->setObjectName(QStringLiteral("cmdRefreshLanguage"));
    // Activating the present language once more makes every text be set again without changing the
    // choice.
    connect(refresh, &QAction::triggered, this,
            [this] { SetLanguage(dmLocalisation().siLangDisp.ActiveLanguage()); });
    subLanguage->addAction(refresh);
}

// Activates a language and then renews the texts that depend on it. Activation has to come first,
// because the steps after it look their strings up in the active language.
void TfmMainBase::SetLanguage(int index)
{
    // A language the dispatcher refuses falls back to English, silently.
    const int active = ActivateLanguage(dmLocalisation().siLangDisp, index);
    if (Prefs)
        Prefs->SetLanguageIndex(active);
    if (Root())
        Root()->InitStrings();
    InitFileDialogStrings();
    UpdateInfoPanel();
    UpdateListViewColumns(0);
    RefreshCollectionTree();
    InitTemplateList();
    BuildFolderPresetMenu();
    BuildColumnMenu();
    BuildSortMenu();
    BuildFilterMenu();
    BuildShelfLookMenu();
    TranslateToolbarStrings();
    if (TFilterManager* filters = FilterManager())
        filters->ResolveFilterStrings();
    UpdateStatusBar();
    UpdateWindowCaption();
    UpdateScannerCommand();
    CalcStats(mGroupFieldPreset, true, true);
    // The phone export's texts name the app; without texts of the language
    // the command keeps its own.
    if (QAction* phone = findChild<QAction*>(QStringLiteral("cmdSynciPhone"))) {
        const QString app = QStringLiteral("KVX Comics");
        if (const QString caption = LangText(QStringLiteral("strSynciPhoneCaption")); !caption.isEmpty())
            phone->setText(FormatMessageTemplate(caption, {app}));
        if (const QString hint = LangText(QStringLiteral("strSynciPhoneHint")); !hint.isEmpty())
            phone->setToolTip(FormatMessageTemplate(hint, {app}));
    }
    // The skin is applied only once the layout exists; during the start this step is left out.
    if (mLayoutInitialized)
        SetSkin();
    UpdateQuickSearchNullString();
    // The menu is rebuilt after the activation so that its tick moves to the language in force.
    BuildLanguageMenu();
    LanguageChangedHook();
}

// --- Cards and thumbnails -----------------------------------------------------------

void TfmMainBase::GetCardGridMetrics(int& cardsPerRow, int& rowsPerPage) const
{
    cardsPerRow = 0;
    rowsPerPage = 0;
    auto* cards = qobject_cast<QListView*>(ViewControl(3));
    if (!cards || !cards->model() || cards->model()->rowCount() == 0)
        return;
    QRect card;
    // Takes the first card that touches the viewport, since after scrolling the first row of the
    // model may lie outside it.
    for (int row = 0; row < cards->model()->rowCount() && card.isEmpty(); ++row) {
        const QRect rect = cards->visualRect(cards->model()->index(row, 0));
        if (rect.isValid() && rect.intersects(cards->viewport()->rect()))
            card = rect;
    }
    if (card.isEmpty())
        return;
    const QSize grid = cards->viewport()->size();
    // A card as wide as the viewport or wider still counts as one per row, which keeps callers
    // from dividing by zero.
    cardsPerRow = card.width() < grid.width() ? grid.width() / card.width() : 1;
    // Only whole rows count; a viewport lower than one card gives 0.
    rowsPerPage = grid.height() / std::max(1, card.height());
}

void TfmMainBase::UpdateCardScrollBar()
{
    int perRow = 0;
    int rows = 0;
    GetCardGridMetrics(perRow, rows);
    sbCards->setMinimum(0);
    sbCards->setValue(0);
    sbCards->setPageStep(0);
    sbCards->setMaximum(0);
    mCardScrollPos = 0;
    auto* cards = qobject_cast<QListView*>(ViewControl(3));
    const int records = cards && cards->model() ? cards->model()->rowCount() : 0;
    // The number of full rows serves as the highest position: 50 cards at 4 a row give 12, and row
    // 12 holds the last two cards, 48 and 49.
    const int range = perRow >= 1 ? records / perRow : 0;
    if (perRow > 0 && cards) {
        const QModelIndex top = cards->indexAt(QPoint(1, 1));
        mCardScrollPos = (top.isValid() ? top.row() : 0) / perRow;
    }
    const bool visible = rows * perRow < records;
    sbCards->setVisible(visible);
    if (visible) {
        sbCards->setMaximum(range);
        // A page moves by the rows on screen, but only if the range is at least that long;
        // otherwise the step stays 0.
        if (range >= rows)
            sbCards->setPageStep(rows);
        sbCards->setValue(mCardScrollPos);
        // The bar stands at the right edge of the cards.
        const QPoint topLeft = cards->mapTo(pnList, QPoint(0, 0));
        const int width = sbCards->sizeHint().width();
        sbCards->setGeometry(topLeft.x() + cards->width() - width, topLeft.y(), width, cards->height());
        sbCards->raise();
    }
}

int TfmMainBase::ThumbHeightForSliderPosition() const
{
    const double p = tbThumbSize ? tbThumbSize->value() : 0;
    return int(std::lround(-0.012281 * p * p + 19.468 * p + 35.544));
}

// The gap grows with the icons, by one pixel for every full 18 of height: 100 gives 5, 229 gives
// 12. Without the thumbnail view it is 0.
int TfmMainBase::ThumbRowGap() const
{
    auto* thumbs = qobject_cast<QListView*>(ViewControl(1));
    const int height = thumbs ? thumbs->iconSize().height() : 0;
    return int(std::floor(height / 18.0));
}

void TfmMainBase::LoadSortTitleWords()
{
    TSortTitle::LoadSortTitleStringList();
}

// --- After the settings are loaded ---------------------------------------------------

void TfmMainBase::InitArrangement()
{
    if (Prefs && btLockToCurrentView)
        btLockToCurrentView->setChecked(Prefs->AutoSwitchStats());
    BuildChartStyleMenu();
    BuildShelfLookMenu();
    ApplyShelfLook(mShelfLookIdx);
    // The bar starts hidden, so a stored false changes nothing here and a stored true shows and
    // builds it.
    SetAlphabetBarVisible(mShowAlphabetBar);
    // This sets only the tick. The filter command is not run, because it listens to triggered.
    acEnableFilter->setChecked(mActiveFilterEnabled);
    RefreshCollectionTabs();
}

// The hooks hold the window's pointer, so they must not be called after the window is gone.
void TfmMainBase::ConnectArrangeHooks(TMainViewsHooks& hooks)
{
    hooks.RefreshContextBars = [this] {
        // False leaves the fit to the bars themselves, which renew it when they appear or a button
        // changes.
        UpdateContextBar(false);
        UpdateMultipleContextBar(false);
    };
    hooks.RefreshAlphabetBar = [this] { RefreshAlphabetBar(); };
    hooks.RebuildCollectionTabs = [this] { RefreshCollectionTabs(); };
    // The switch is read at each call, so the views see its present value and not the one at
    // connection time.
    hooks.FilterEnabled = [this] { return mActiveFilterEnabled; };
    hooks.CalcStats = [this](int groupPreset) { CalcStats(groupPreset, false, false); };
}
