/*
 * Shares a bar's links between the bar and its "more" menu. The fitter keeps the ordered links and
 * a separate list of hidden ones; Fit rebuilds both places from these, so a change made through
 * SetShown or Add takes effect at the next Fit.
 */
#include "ui/main/cContextBar.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

void TContextBarFitter::SetLinks(const std::vector<QAction*>& links)
{
    mLinks = links;
    mHidden.clear();
}

void TContextBarFitter::Add(QAction* link)
{
    if (link && std::find(mLinks.begin(), mLinks.end(), link) == mLinks.end())
        mLinks.push_back(link);
}

// Hidden is the recorded exception, so a link never added counts as shown too.
bool TContextBarFitter::IsShown(QAction* link) const
{
    return std::find(mHidden.begin(), mHidden.end(), link) == mHidden.end();
}

// Hiding only records the link and leaves the action's own visibility alone; showing also makes an
// invisible action visible.
bool TContextBarFitter::SetShown(QAction* link, bool shown)
{
    bool changed = false;
    if (shown && !link->isVisible()) {
        link->setVisible(true);
        changed = true;
    }
    const auto hidden = std::find(mHidden.begin(), mHidden.end(), link);
    if (shown && hidden != mHidden.end()) {
        mHidden.erase(hidden);
        changed = true;
    } else if (!shown && hidden == mHidden.end()) {
        mHidden.push_back(link);
        changed = true;
    }
    return changed;
}

int TContextBarFitter::ButtonWidth(QToolBar* bar, QAction* link)
{
    if (QWidget* button = bar->widgetForAction(link))
        return button->sizeHint().width();
    // A link not on the bar has no widget yet, as for each link in Fit, so a throwaway button with
    // the bar's look is measured.
    QToolButton probe;
    probe.setDefaultAction(link);
    probe.setToolButtonStyle(bar->toolButtonStyle());
    probe.setIconSize(bar->iconSize());
    probe.setFont(bar->font());
    return probe.sizeHint().width();
}

int TContextBarFitter::Fit(QToolBar* bar, QMenu* more, QToolButton* moreButton, int width) const
{
    if (!bar)
        return 0;
    const int spacing = bar->layout() ? bar->layout()->spacing() : 0;
    const QMargins margins = bar->contentsMargins();
    int used = margins.left() + margins.right() + 2 * spacing + 12;
    bool full = false;
    int onBar = 0;
    const bool updates = bar->updatesEnabled();
    bar->setUpdatesEnabled(false);
    for (QAction* action : bar->actions())
        bar->removeAction(action);
    // Clearing deletes actions the menu itself owns and no other widget shows, so the links need
    // another owner.
    if (more)
        more->clear();
    for (QAction* link : mLinks) {
        if (!IsShown(link))
            continue;
        const int needed = ButtonWidth(bar, link) + spacing;
        // With 20 used, 54 needed per link and a width of 130, two links reach 128 and the third
        // goes to the menu; full then sends later, narrower links there too, keeping the order.
        if (!full && used + needed <= width) {
            bar->addAction(link);
            used += needed;
            ++onBar;
        } else {
            full = true;
            if (more)
                more->addAction(link);
        }
    }
    bar->setUpdatesEnabled(updates);
    if (moreButton)
        moreButton->setVisible(more && !more->isEmpty());
    return onBar;
}
