#pragma once
// The fitting of a context bar: the buttons that fit beside the space the
// panel's other parts take stay on the bar, in order; from the first that
// does not fit on, they move into the bar's "more" menu, and back when the
// panel grows.
#include <QList>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

class TContextBarFitter {
public:
    // The bar's links in their order and whether each is shown at all.
    void SetLinks(const std::vector<QAction*>& links);
    void Clear() { mLinks.clear(); }
    const std::vector<QAction*>& Links() const { return mLinks; }
    void Add(QAction* link);
    // Shows or hides a link; true when that changed anything.
    bool SetShown(QAction* link, bool shown);
    bool IsShown(QAction* link) const;

    // Fits the shown links into the width: on the bar while their widths
    // add up below it, the rest in the more menu. The more button is shown
    // exactly when the menu holds entries. Returns the links on the bar.
    int Fit(QToolBar* bar, QMenu* more, QToolButton* moreButton, int width) const;

    // The width a link's button takes on the bar.
    static int ButtonWidth(QToolBar* bar, QAction* link);

private:
    std::vector<QAction*> mLinks;
    std::vector<QAction*> mHidden;
};
