#pragma once
// The add screen's result list: a list that can say how far it scrolls,
// how tall its last item is, and bring one item fully into view at once.
#include <QListWidget>

class TKVXAdvSmoothListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TKVXAdvSmoothListBox(QWidget* owner = nullptr);

    // Design heights at 96 DPI of the list's header, footer and filter bar.
    int mHeaderHeight = 0;
    int mFooterHeight = 0;
    int mFilterHeight = 0;
    // Whether the first displayed item is a section heading.
    bool mShowSections = false;
    // The widest border of the item fills (normal, selected, selected alternate).
    int mBorderAllowance = 0;

    // How far the list can scroll (content height minus visible height), never below 0.
    int KVXGetFullHeight() const;
    // The height of the last displayed item; 0 without one.
    int KVXGetItemHeight() const;
    // Scrolls so that displayed item ItemIndex is fully visible; an index
    // outside the displayed items only repaints.
    void KVXScrollInView(int ItemIndex);

    // The items not hidden, in order.
    QList<QListWidgetItem*> DisplayedItems() const;

private:
    int Scaled(int designHeight) const;
};
