// A context bar keeps on it the buttons that fit and moves the rest, in
// order, into its "more" menu; growing the panel brings them back.
#include "ui/main/cContextBar.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QStringList Texts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions)
        texts << action->text();
    return texts;
}

TEST(ContextBar, ButtonsThatDoNotFitMoveToTheMoreMenuAndBack)
{
    QWidget panel;
    QToolBar bar(&panel);
    bar.setToolButtonStyle(Qt::ToolButtonTextOnly);
    QMenu more;
    QToolButton moreButton(&panel);
    std::vector<QAction*> links;
    for (const char* text : {"Edit", "Remove", "Update"})
        links.push_back(new QAction(QString::fromLatin1(text), &panel));
    TContextBarFitter fitter;
    fitter.SetLinks(links);

    EXPECT_EQ(fitter.Fit(&bar, &more, &moreButton, 2000), 3);
    EXPECT_TRUE(more.isEmpty());
    EXPECT_TRUE(moreButton.isHidden());

    const int first = TContextBarFitter::ButtonWidth(&bar, links[0]);
    const int second = TContextBarFitter::ButtonWidth(&bar, links[1]);
    // Room for the first two: the last goes to the menu.
    const int width = first + second + 40;
    EXPECT_EQ(fitter.Fit(&bar, &more, &moreButton, width), 2);
    EXPECT_EQ(Texts(bar.actions()), (QStringList{"Edit", "Remove"}));
    EXPECT_EQ(Texts(more.actions()), (QStringList{"Update"}));
    EXPECT_FALSE(moreButton.isHidden());

    // Too narrow for any: all in the menu, in their order.
    EXPECT_EQ(fitter.Fit(&bar, &more, &moreButton, 10), 0);
    EXPECT_EQ(Texts(more.actions()), (QStringList{"Edit", "Remove", "Update"}));

    // Growing brings them back.
    EXPECT_EQ(fitter.Fit(&bar, &more, &moreButton, 2000), 3);
    EXPECT_EQ(Texts(bar.actions()), (QStringList{"Edit", "Remove", "Update"}));
    EXPECT_TRUE(moreButton.isHidden());
}

TEST(ContextBar, AHiddenButtonIsNeitherOnTheBarNorInTheMenu)
{
    QWidget panel;
    QToolBar bar(&panel);
    QMenu more;
    auto* edit = new QAction(QStringLiteral("Edit"), &panel);
    auto* remove = new QAction(QStringLiteral("Remove"), &panel);
    TContextBarFitter fitter;
    fitter.SetLinks({edit, remove});
    EXPECT_TRUE(fitter.SetShown(edit, false));
    EXPECT_FALSE(fitter.SetShown(edit, false)) << "no change the second time";
    fitter.Fit(&bar, &more, nullptr, 10);
    EXPECT_EQ(Texts(more.actions()), (QStringList{"Remove"}));
    fitter.Fit(&bar, &more, nullptr, 2000);
    EXPECT_EQ(Texts(bar.actions()), (QStringList{"Remove"}));
    EXPECT_TRUE(fitter.SetShown(edit, true));
    fitter.Fit(&bar, &more, nullptr, 2000);
    EXPECT_EQ(Texts(bar.actions()), (QStringList{"Edit", "Remove"}));
}

} // namespace
