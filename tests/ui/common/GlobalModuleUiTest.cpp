/*
 * Checks that the header of a tree model shows sort arrows as icons on the right columns, and that
 * a later call takes them away again.
 */
#include "global/dGlobal.h"
#include "ui/common/GlobalModuleUi.h"

#include <QPixmap>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {
bool HasArrow(const QStandardItemModel& model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DecorationRole).isValid();
}
} // namespace

TEST(GlobalModuleUi, SortArrowsFollowFieldIdAndColumnIndex)
{
    TdmGlobal module(nullptr);
    QStandardItemModel model(0, 4);
    // Columns carry their field id as their tag.
    const int fieldIds[] = {10, 20, 30, 40};
    for (int column = 0; column < 4; ++column)
        model.setHeaderData(column, Qt::Horizontal, fieldIds[column], Qt::UserRole);

    // Two columns are named in two ways: id 20 is looked up among the tags and finds column 1,
    // while 3 is a column index taken directly.
    SetTreeSortArrow(&model, 20, 3, true);
    EXPECT_FALSE(HasArrow(model, 0));
    EXPECT_TRUE(HasArrow(model, 1));
    EXPECT_FALSE(HasArrow(model, 2));
    EXPECT_TRUE(HasArrow(model, 3));
    const QImage shown = model.headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().toImage();
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
              module.SortArrow(true).convertToFormat(QImage::Format_ARGB32));

    // Neither -1 matches a column, so this only clears.
    SetTreeSortArrow(&model, -1, -1, false);
    for (int column = 0; column < 4; ++column)
        EXPECT_FALSE(HasArrow(model, column)) << column;
}
