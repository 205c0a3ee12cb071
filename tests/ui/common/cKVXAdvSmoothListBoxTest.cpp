#include "ui/common/cKVXAdvSmoothListBox.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

TEST(SmoothListBoxTest, ScrollsAnItemIntoViewAndMeasures)
{
    TKVXAdvSmoothListBox list;
    list.resize(200, 100);
    for (int i = 0; i < 20; ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("Comic %1").arg(i), &list);
        item->setSizeHint(QSize(180, 30));
    }
    list.item(3)->setHidden(true);
    list.show();

    EXPECT_EQ(list.KVXGetItemHeight(), 30);
    const int full = list.KVXGetFullHeight();
    EXPECT_EQ(full, 19 * 30 - list.viewport()->height());

    // Outside the displayed items nothing moves.
    list.KVXScrollInView(19);
    list.KVXScrollInView(-1);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);

    // The last displayed item comes fully into view at the bottom.
    list.KVXScrollInView(18);
    const QRect shown = list.visualItemRect(list.DisplayedItems().at(18));
    EXPECT_EQ(shown.bottom() + 1, list.viewport()->height());

    // And the first at the top again.
    list.KVXScrollInView(0);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);

    list.clear();
    EXPECT_EQ(list.KVXGetFullHeight(), 0);
    EXPECT_EQ(list.KVXGetItemHeight(), 0);
}

} // namespace
