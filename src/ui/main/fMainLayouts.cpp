// The main window's seven screen layouts: the folder tree, the list and the
// information panel in two nested splitters, each layout with the panel
// sizes the user last gave it; the switch between them and the resizing
// that follows the filter panel's slide.
#include "ui/main/fMainBase.h"

#include "services/Logger.h"
#include "ui/main/cAlphabetBar.h"
#include "ui/main/cMainViews.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// One row per layout type, used for the icon and for the real panels alike. The first row reads:
// the info panel at the right in the parent splitter, the tree at the left of the list in the
// bottom one.
struct TArrangement {
    // The panel beside the bottom splitter (in the parent splitter) and the
    // one beside the list (in the bottom splitter).
    bool treeInParent;
    TPanelAlign infoAlign;
    TPanelAlign treeAlign;
    int image;
};

// Per type: where the tree and the info panel go, as in the layout table.
const TArrangement kArrangements[kScreenLayoutCount] = {
    {false, TPanelAlign::alRight, TPanelAlign::alLeft, 207},
    {false, TPanelAlign::alBottom, TPanelAlign::alTop, 208},
    {true, TPanelAlign::alBottom, TPanelAlign::alLeft, 206},
    {false, TPanelAlign::alBottom, TPanelAlign::alLeft, 205},
    {true, TPanelAlign::alRight, TPanelAlign::alTop, 204},
    {false, TPanelAlign::alBottom, TPanelAlign::alTop, 239},
    {false, TPanelAlign::alRight, TPanelAlign::alLeft, 209},
};

// Indexed by layout type like kArrangements, so the rows of both have to stay in the same order.
// The menu shows them in the order of kMenuOrder, where -1 is the separator.
const struct {
    const char* name;
    const char* caption;
} kLayoutCommands[kScreenLayoutCount] = {
    {"cmdHorizontalSplit", "3 Panels: Vertical"},
    {"cmdVerticalSplit", "3 Panels: Horizontal"},
    {"cmdFullWidthDetails", "3 Panels: Full Width Details"},
    {"cmdFullHeightTree", "3 Panels: Full Height Folders"},
    {"cmdFullHeightDetails", "3 Panels: Full Height Details"},
    {"cmdTwoPanelVertical", "2 Panels: Horizontal"},
    {"cmdTwoPanelHorizontal", "2 Panels: Vertical"},
};

// The layout menu's order: the three-panel layouts, then the two-panel ones.
const int kMenuOrder[] = {3, 4, 2, 0, 1, -1, 6, 5};

// The alignment also tells which side of a size counts: height for a panel at the top or bottom,
// width for one at the left or right.
bool ByHeight(TPanelAlign align)
{
    return align == TPanelAlign::alTop || align == TPanelAlign::alBottom;
}

bool First(TPanelAlign align)
{
    return align == TPanelAlign::alTop || align == TPanelAlign::alLeft;
}

Qt::Orientation OrientationOf(TPanelAlign align)
{
    return ByHeight(align) ? Qt::Vertical : Qt::Horizontal;
}

} // namespace

QIcon TfmMainBase::LayoutIcon(int type)
{
    if (!IsValidScreenLayout(type))
        return {};
    // A small plan of the layout: the tree dark, the list light, the info panel blue.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const TArrangement& a = kArrangements[type];
    QRect all(1, 1, 22, 22);
    // Cuts part pixels off one side of rest and returns the piece. QRect's right is left + width -
    // 1, hence the steps of one: with rest from 1 to 22, 9 pixels taken at the right span 14 to 22
    // and leave 1 to 13.
    auto split = [](QRect& rest, TPanelAlign align, int part) {
        QRect taken = rest;
        switch (align) {
        case TPanelAlign::alLeft: taken.setWidth(part); rest.setLeft(taken.right() + 1); break;
        case TPanelAlign::alRight: taken.setLeft(rest.right() - part + 1); rest.setRight(taken.left() - 1); break;
        case TPanelAlign::alTop: taken.setHeight(part); rest.setTop(taken.bottom() + 1); break;
        default: taken.setTop(rest.bottom() - part + 1); rest.setBottom(taken.top() - 1); break;
        }
        return taken;
    };
    const bool withTree = type != 5 && type != 6;
    QRect tree, info;
    // The piece cut first runs along the whole side, as the panel in the parent splitter does; the
    // second is cut from what is left. So the tree goes first when it sits in the parent.
    if (a.treeInParent) {
        tree = split(all, a.treeAlign, 7);
        info = split(all, a.infoAlign, 8);
    } else {
        info = split(all, a.infoAlign, 9);
        if (withTree)
            tree = split(all, a.treeAlign, 7);
    }
    // A rectangle outlined with a pen covers one pixel more than its size, so it is drawn one
    // smaller.
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    painter.setBrush(QColor(10, 112, 150));
    painter.drawRect(info.adjusted(0, 0, -1, -1));
    if (withTree) {
        painter.setBrush(QColor(90, 90, 90));
        painter.drawRect(tree.adjusted(0, 0, -1, -1));
    }
    return QIcon(picture);
}

void TfmMainBase::CreateLayoutControls()
{
    // The panels leave the plain row of the design for two splitters.
    QLayout* explorerLayout = pnExplorer->layout();
    for (QWidget* panel : {static_cast<QWidget*>(pnTree), pnList, static_cast<QWidget*>(pnInfo)})
        explorerLayout->removeWidget(panel);
    mParentSplit = new QSplitter(Qt::Vertical, pnExplorer);
    mParentSplit->setObjectName(QStringLiteral("pnParentSplit"));
    mParentSplit->setChildrenCollapsible(true);
    mOwnBottomSplit = new QSplitter(Qt::Horizontal, mParentSplit);
    mOwnBottomSplit->setObjectName(QStringLiteral("pnBottom"));
    explorerLayout->addWidget(mParentSplit);
    static_cast<QBoxLayout*>(explorerLayout)->setStretchFactor(mParentSplit, 1);
    // A starting arrangement, with the tree beside the list and the info panel below;
    // ReOrganizePanels moves the panels for the chosen layout. addWidget gives them the splitter
    // as parent.
    mOwnBottomSplit->addWidget(pnTree);
    mOwnBottomSplit->addWidget(pnList);
    mParentSplit->addWidget(mOwnBottomSplit);
    mParentSplit->addWidget(pnInfo);
    TrackSplitter(mParentSplit);
    TrackSplitter(mOwnBottomSplit);

    auto* group = new QActionGroup(this);
    for (int type = 0; type < kScreenLayoutCount; ++type) {
        auto* action = new QAction(QString::fromLatin1(kLayoutCommands[type].caption), this);
        action->setObjectName(QString::fromLatin1(kLayoutCommands[type].name));
        action->setCheckable(true);
        action->setIcon(LayoutIcon(type));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, type] { SwitchLayout(type, true); });
        mLayoutCommands[type] = action;
    }
    pmLayout = new QMenu(this);
    pmLayout->setObjectName(QStringLiteral("pmLayout"));
    for (const int type : kMenuOrder) {
        if (type < 0)
            pmLayout->addSeparator();
        else
            pmLayout->addAction(mLayoutCommands[type]);
    }
    btLayout = new QToolButton(this);
    btLayout->setObjectName(QStringLiteral("btLayout"));
    btLayout->setPopupMode(QToolButton::InstantPopup);
    btLayout->setMenu(pmLayout);
    if (QToolBar* bar = Bar(QStringLiteral("Main")))
        bar->addWidget(btLayout);
}

QAction* TfmMainBase::LayoutCommand(int type) const
{
    return IsValidScreenLayout(type) ? mLayoutCommands[type] : nullptr;
}

// A drag of a splitter handle to the edge collapses the panel; its open
// size is the last one it had.
void TfmMainBase::TrackSplitter(QSplitter* splitter)
{
    connect(splitter, &QSplitter::splitterMoved, this, [this, splitter](int, int) {
        // SetSplitSize and ReOrganizePanels set this flag around their own changes, which are not
        // drags and must not be recorded as such.
        if (mArranging)
            return;
        for (const TLayoutPanel panel : {lpTree, lpInfo}) {
            QWidget* widget = LayoutPanelWidget(panel);
            const int index = widget ? splitter->indexOf(widget) : -1;
            // Both splitters run this for both panels, so a panel in the other splitter is passed
            // over. A hidden one is too, as its size of 0 would read as closed.
            if (index < 0 || widget->isHidden())
                continue;
            const int size = splitter->sizes().value(index);
            mPanelClosed[panel] = size == 0;
            // At size 0 just the closed flag changes, and the last size above 0 stays as the one
            // to open with.
            if (size > 0)
                mPanelOpenSize[panel] = size;
        }
    });
}

QSplitter* TfmMainBase::BottomSplitter() const
{
    QSplitter* views = FolderSplitter();
    return views ? views : mOwnBottomSplit;
}

// The views' tree and list stand in for pnTree and pnList once ReOrganizePanels has recorded them.
QWidget* TfmMainBase::LayoutPanelWidget(TLayoutPanel panel) const
{
    switch (panel) {
    case lpTree:
        return mLayoutTree ? mLayoutTree : static_cast<QWidget*>(pnTree);
    case lpInfo:
        return pnInfo;
    default:
        return mLayoutList ? mLayoutList : pnList;
    }
}

// Puts the panel at the splitter's start or end.
void TfmMainBase::PlacePanel(QSplitter* splitter, QWidget* panel, bool first)
{
    if (!splitter || !panel)
        return;
    // Moving a widget to another parent hides it in Qt, so its state is read first and set again.
    // The collapsible setting goes by position and is made once the panel is in its place.
    const bool hidden = panel->isHidden();
    splitter->insertWidget(first ? 0 : splitter->count(), panel);
    panel->setHidden(hidden);
    splitter->setCollapsible(splitter->indexOf(panel), true);
}

// Moves the panels into the splitters for a layout but gives them no sizes: ApplyLayoutSizes does
// that afterwards and relies on the alignments set here. Returns the image number, or -1 without a
// change for an unknown type or before CreateLayoutControls has made the splitters.
int TfmMainBase::ReOrganizePanels(int type)
{
    LogStep(QStringLiteral("ReOrganizePanels START"));
    if (!IsValidScreenLayout(type) || !mParentSplit) {
        LogStep(QStringLiteral("ReOrganizePanels DONE"));
        return -1;
    }
    mArranging = true;
    QSplitter* bottom = BottomSplitter();
    // Done once, as mLayoutTree is set from then on. It counts on the views placing the tree first
    // and the list second.
    if (bottom != mOwnBottomSplit && !mLayoutTree && bottom->count() >= 2) {
        // The views bring the tree and the list in a splitter of their own:
        // that splitter is the bottom panel, the views' panel its host.
        mLayoutTree = bottom->widget(0);
        mLayoutList = bottom->widget(1);
        mOwnBottomSplit->hide();
    }
    QWidget* host = bottom == mOwnBottomSplit ? static_cast<QWidget*>(mOwnBottomSplit) : pnList;
    QWidget* tree = LayoutPanelWidget(lpTree);
    QWidget* info = LayoutPanelWidget(lpInfo);
    QWidget* list = LayoutPanelWidget(lpList);
    const TArrangement& a = kArrangements[type];
    mPanelAlign[lpTree] = a.treeAlign;
    mPanelAlign[lpInfo] = a.infoAlign;
    mPanelAlign[lpList] = TPanelAlign::alClient;
    // The parent is set before the alignment.
    QWidget* inParent = a.treeInParent ? tree : info;
    QWidget* inBottom = a.treeInParent ? info : tree;
    const TPanelAlign parentAlign = a.treeInParent ? a.treeAlign : a.infoAlign;
    const TPanelAlign bottomAlign = a.treeInParent ? a.infoAlign : a.treeAlign;
    mParentSplit->setOrientation(OrientationOf(parentAlign));
    bottom->setOrientation(OrientationOf(bottomAlign));
    PlacePanel(mParentSplit, host, true);
    PlacePanel(mParentSplit, inParent, First(parentAlign));
    PlacePanel(bottom, list, true);
    PlacePanel(bottom, inBottom, First(bottomAlign));
    // With stretch 1 against 0 a resized window changes the list's side, while the tree and the
    // info panel keep their sizes.
    for (QSplitter* splitter : {mParentSplit, bottom}) {
        splitter->setStretchFactor(splitter->indexOf(splitter == mParentSplit ? host : list), 1);
        splitter->setStretchFactor(splitter->indexOf(splitter == mParentSplit ? inParent : inBottom), 0);
    }
    if (auto* sizePanel = qobject_cast<TSizePanel*>(pnTree); sizePanel && tree != pnTree)
        sizePanel->hide();
    // Types 5 and 6 are the two-panel layouts and have no tree, whatever their record says; other
    // types can drop it through withoutTree.
    mTreeShowing = !mScreenLayouts[std::size_t(type)].withoutTree && type != 5 && type != 6;
    // The views show the folders in the list when the tree is gone.
    if (TMainViews* views = MainViews())
        views->mTreeShowing = mTreeShowing;
    if (tree == pnTree)
        tree->setVisible(mTreeShowing && pnTree->findChild<QWidget*>());
    else if (!mTreeShowing)
        tree->hide();
    mArranging = false;
    QAction* pressed = mLayoutCommands[type];
    // setChecked does not send triggered, so marking the command does not call SwitchLayout again.
    // The exclusive group unmarks the previous one.
    if (pressed)
        pressed->setChecked(true);
    LogStep(QStringLiteral("ReOrganizePanels DONE"));
    return a.image;
}

QSize TfmMainBase::GetPanelSize(TLayoutPanel panel) const
{
    QWidget* widget = LayoutPanelWidget(panel);
    if (!widget)
        return {};
    QSize size(widget->width(), widget->height());
    const auto* splitter = qobject_cast<const QSplitter*>(widget->parentWidget());
    if (splitter && !widget->isHidden()) {
        const int along = splitter->sizes().value(splitter->indexOf(widget));
        if (splitter->orientation() == Qt::Horizontal)
            size.setWidth(along);
        else
            size.setHeight(along);
    }
    // A closed panel reports the size it opens with: closed at the left with an open width of 240,
    // it gives 240 and not 0. SaveLayoutSizes can thus store that size next to the closed state.
    if (PanelClosed(panel) && panel != lpList) {
        const int open = mPanelOpenSize[panel];
        if (ByHeight(mPanelAlign[panel]))
            size.setHeight(open);
        else
            size.setWidth(open);
    }
    return size;
}

// The info panel can be closed by its own hot spot or through its splitter, and either counts. The
// list cannot be closed.
bool TfmMainBase::PanelClosed(TLayoutPanel panel) const
{
    if (panel == lpList)
        return false;
    if (panel == lpInfo && pnInfo && pnInfo->HotSpotClosed())
        return true;
    return mPanelClosed[panel];
}

// Writes into the record of mScreenLayoutType, so it has to run while that still names the layout
// on screen; SwitchLayout calls it before setting the new type.
void TfmMainBase::SaveLayoutSizes()
{
    if (!IsValidScreenLayout(mScreenLayoutType) || !mParentSplit)
        return;
    TScreenLayoutRecord& record = mScreenLayouts[std::size_t(mScreenLayoutType)];
    const auto store = [this](TLayoutPanel panel, int& height, int& width, bool& closed) {
        QWidget* widget = LayoutPanelWidget(panel);
        // A hidden panel has no size to keep: the record keeps its last one.
        if (!widget || widget->isHidden())
            return;
        const QSize size = GetPanelSize(panel);
        width = size.width();
        height = size.height();
        closed = PanelClosed(panel);
    };
    store(lpTree, record.treeHeight, record.treeWidth, record.treeClosed);
    store(lpInfo, record.infoHeight, record.infoWidth, record.infoClosed);
    store(lpList, record.listHeight, record.listWidth, record.listClosed);
}

void TfmMainBase::StoreCurrentLayout()
{
    SaveLayoutSizes();
}

// Gives one panel its size and the rest to the first other visible widget of the splitter. From
// 200 and 800, a size of 300 for the first gives 300 and 700; a size of 1200 is cut to the total
// of 1000.
void TfmMainBase::SetSplitSize(TLayoutPanel panel, int size)
{
    QWidget* widget = LayoutPanelWidget(panel);
    auto* splitter = widget ? qobject_cast<QSplitter*>(widget->parentWidget()) : nullptr;
    if (!splitter)
        return;
    const int index = splitter->indexOf(widget);
    QList<int> sizes = splitter->sizes();
    if (index < 0 || sizes.size() < 2)
        return;
    int total = 0;
    for (const int part : sizes)
        total += part;
    // The sizes can add up to 0 while the splitter has not been laid out; its own length is then
    // the room to share.
    if (total <= 0)
        total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    size = std::clamp(size, 0, total);
    int other = -1;
    for (int i = 0; i < sizes.size() && other < 0; ++i)
        if (i != index && !splitter->widget(i)->isHidden())
            other = i;
    if (other < 0)
        return;
    sizes[index] = size;
    sizes[other] = std::max(0, total - size);
    for (int i = 0; i < sizes.size(); ++i)
        if (i != index && i != other)
            sizes[i] = 0;
    mArranging = true;
    splitter->setSizes(sizes);
    mArranging = false;
}

void TfmMainBase::ApplyPanelSize(int width, int height, bool closed, TLayoutPanel panel)
{
    QWidget* widget = LayoutPanelWidget(panel);
    if (!widget)
        return;
    // Stored sizes larger than the space there is are cut to it.
    if (QWidget* parent = widget->parentWidget()) {
        width = std::min(width, parent->width());
        height = std::min(height, parent->height());
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (panel == lpList)
        return; // the list takes what the others leave
    const int size = ByHeight(mPanelAlign[panel]) ? height : width;
    // Kept even for a panel stored as closed, so that opening it later gives this size.
    mPanelOpenSize[panel] = size;
    if (auto* sizePanel = qobject_cast<TSizePanel*>(widget)) {
        // The splitter sizes the panel: no fixed size of the design stays.
        if (sizePanel->HotSpotClosed())
            sizePanel->RestoreHotSpot();
        sizePanel->setMinimumSize(0, 0);
        sizePanel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // The stored size is the open size: nothing is measured here.
    closed = closed && mPanelAlign[panel] != TPanelAlign::alClient;
    // Set before the call below: SetPanelClosed measures a panel that it is to close and still
    // finds open, which would replace the stored size by the one on screen.
    mPanelClosed[panel] = closed;
    SetPanelClosed(panel, closed);
}

void TfmMainBase::SetPanelClosed(TLayoutPanel panel, bool closed)
{
    if (panel == lpList)
        return;
    // For an info panel closed by its hot spot the open size comes from there, so it is fetched
    // before the hot spot is restored. The fixed limits are then lifted to let the splitter size
    // the panel.
    if (!closed && PanelClosed(panel) && panel == lpInfo && pnInfo->HotSpotClosed()) {
        mPanelOpenSize[panel] = pnInfo->HotSpotPosition();
        pnInfo->RestoreHotSpot();
        pnInfo->setMinimumSize(0, 0);
        pnInfo->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // The size is taken while the panel is still open. A measured 0 is not kept, so the earlier
    // open size stays.
    if (closed && !PanelClosed(panel)) {
        const QSize shown = GetPanelSize(panel);
        const int open = ByHeight(mPanelAlign[panel]) ? shown.height() : shown.width();
        if (open > 0)
            mPanelOpenSize[panel] = open;
    }
    mPanelClosed[panel] = closed;
    // A collapsed panel is held at no size: a later layout request of its
    // contents must not open it again.
    if (QWidget* widget = LayoutPanelWidget(panel)) {
        if (ByHeight(mPanelAlign[panel]))
            widget->setMaximumHeight(closed ? 0 : QWIDGETSIZE_MAX);
        else
            widget->setMaximumWidth(closed ? 0 : QWIDGETSIZE_MAX);
        // Both directions are freed, since the panel may have been closed under a layout that held
        // the other one: at height 0 at the bottom, then opened at the right.
        if (!closed)
            widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The splitter takes the new limits first, then the size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    SetSplitSize(panel, closed ? 0 : mPanelOpenSize[panel]);
}

// Needs ReOrganizePanels for the same type first: the stored width or height is picked by the
// alignment it set.
void TfmMainBase::ApplyLayoutSizes(int type)
{
    if (!IsValidScreenLayout(type))
        return;
    const TScreenLayoutRecord& record = mScreenLayouts[std::size_t(type)];
    ApplyPanelSize(record.treeWidth, record.treeHeight, record.treeClosed, lpTree);
    ApplyPanelSize(record.listWidth, record.listHeight, record.listClosed, lpList);
    ApplyPanelSize(record.infoWidth, record.infoHeight, record.infoClosed, lpInfo);
}

void TfmMainBase::SwitchLayout(int layoutType, bool refresh)
{
    LogStep(QStringLiteral("SwitchLayout: START"));
    if (layoutType == mScreenLayoutType) {
        LogStep(QStringLiteral("SwitchLayout: DONE"));
        return;
    }
    if (!IsValidScreenLayout(layoutType))
        layoutType = DefaultScreenLayout();
    // Qt stacks override cursors, so each path from here has to reach the restore at the end.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SaveLayoutSizes();
    SaveColumnWidths();
    mScreenLayoutType = layoutType;
    TDataItem* current = nullptr;
    // Without refresh the panels move and get their sizes, but the tree and the list are not
    // rebuilt here.
    if (refresh) {
        current = GetCurrentItem();
        SaveState();
        LockState();
        mIgnoreEvents = true;
    }
    mLayoutImage = ReOrganizePanels(layoutType);
    // The list's columns depend on whether the tree is shown: the views are
    // made anew once the panels know it.
    if (refresh)
        InitTree();
    // The splitters take their new places before the sizes go on them.
    if (QLayout* layout = pnExplorer ? pnExplorer->layout() : nullptr)
        layout->activate();
    ApplyLayoutSizes(layoutType);
    if (refresh) {
        mIgnoreEvents = true;
        RefreshCollectionTree();
        RebuildListFromTree();
        RefreshListTree();
        mIgnoreEvents = false;
        UnlockState();
        RestoreState(current, true, true);
    }
    if (btLayout && IsValidScreenLayout(layoutType))
        btLayout->setIcon(LayoutIcon(layoutType));
    if (QMenu* sub = findChild<QMenu*>(QStringLiteral("subScreenLayout")); sub && IsValidScreenLayout(layoutType))
        sub->setIcon(LayoutIcon(layoutType));
    if (mLayoutInitialized) {
        UpdateContextBar(true);
        UpdateMultipleContextBar(true);
    }
    QApplication::restoreOverrideCursor();
    LogStep(QStringLiteral("SwitchLayout: DONE"));
}

// --- The filter panel's slide ----------------------------------------------
// The panel beside the slide gives or takes the slide's width, so the list
// keeps its size. Updates stop while the slide moves and resume after it.

void TfmMainBase::FilterSlideBeginCollapse(int slideWidth)
{
    // Remembers the width that the end of the slide works from: the info panel's if it is at the
    // right, else the tree's if that is open. Drawing stays off until FilterSlideCollapsed, so the
    // two calls belong together.
    const bool infoRight = mPanelAlign[lpInfo] == TPanelAlign::alRight;
    if (infoRight)
        mRightPanelWidth = GetPanelSize(lpInfo).width();
    else if (!PanelClosed(lpTree))
        mRightPanelWidth = GetPanelSize(lpTree).width();
    mFilterSlideWidth = slideWidth;
    if (pnExplorer)
        pnExplorer->setUpdatesEnabled(false);
}

// The counterpart for opening. The slide's width is not passed here; it comes with
// FilterSlideExpanded, which also turns drawing back on.
void TfmMainBase::FilterSlideBeginExpand()
{
    if (mPanelAlign[lpInfo] == TPanelAlign::alRight)
        mRightPanelWidth = GetPanelSize(lpInfo).width();
    else if (!PanelClosed(lpTree))
        mRightPanelWidth = GetPanelSize(lpTree).width();
    if (pnExplorer)
        pnExplorer->setUpdatesEnabled(false);
}

void TfmMainBase::FilterSlideCollapsed()
{
    SaveState();
    LockState();
    if (pnExplorer) {
        pnExplorer->setUpdatesEnabled(true);
        pnExplorer->update();
    }
    // Pending layout work is done first, so that the sizes below go on splitters that have taken
    // their new width. User input is held back, as a click could act in the middle of the change.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // With the info panel at 300 and a slide of 250 it becomes 550 and takes up the freed room. In
    // the other case the tree gets back the width it had.
    if (mPanelAlign[lpInfo] == TPanelAlign::alRight && !PanelClosed(lpInfo))
        SetSplitSize(lpInfo, mRightPanelWidth + std::max(mFilterSlideWidth, 0));
    else if (!PanelClosed(lpTree))
        SetSplitSize(lpTree, mRightPanelWidth);
    UnlockState();
    RestoreState(nullptr, true, false);
}

void TfmMainBase::FilterSlideExpanded(int slideWidth)
{
    SaveState();
    LockState();
    if (pnExplorer) {
        pnExplorer->setUpdatesEnabled(true);
        pnExplorer->update();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A negative width counts as not recorded yet, and the one passed in is used.
    if (mFilterSlideWidth < 0)
        mFilterSlideWidth = slideWidth;
    // The reverse of collapsing: from 550 with a slide of 250 the info panel goes back to 300, and
    // not below 0.
    if (mPanelAlign[lpInfo] == TPanelAlign::alRight && !PanelClosed(lpInfo))
        SetSplitSize(lpInfo, std::max(0, mRightPanelWidth - mFilterSlideWidth));
    else if (!PanelClosed(lpTree))
        SetSplitSize(lpTree, mRightPanelWidth);
    mFilterSlideWidth = slideWidth;
    UnlockState();
    RestoreState(nullptr, true, false);
}
