/*
 * Exercises a panel that folds to a one-pixel strip and unfolds again. The fixture puts the panel
 * with a button and a label on a shown form and records the panel's four signals together with the
 * state at that moment. The tests start with Init, which sets state, direction and background,
 * then fold and unfold through the different entry points and compare the recorded events and
 * sizes. Events left from an earlier step have to be cleared before the next comparison.
 */
#include "ui/common/cSlidePanel.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SlidePanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        mForm.resize(600, 400);
        mPanel = new TSlidePanel(&mForm);
        mPanel->setGeometry(0, 0, 220, 400);
        mChild = new QPushButton(QStringLiteral("Apply"), mPanel);
        mCaption = new QLabel(QStringLiteral("Status"), mPanel);
        mForm.show();
        // All four signals have the same signature, so one loop can connect them.
        for (auto signal : {&TSlidePanel::OnPanelBeginCollapse, &TSlidePanel::OnPanelCollapsed,
                            &TSlidePanel::OnPanelBeginExpand, &TSlidePanel::OnPanelExpanded}) {
            QObject::connect(mPanel, signal, mPanel, [this, signal](TSlidePanel* sender) {
                EXPECT_EQ(sender, mPanel);
                // The state is read while the signal is being sent. That shows the order inside
                // the panel: a Begin signal still carries the old state and the closing one the
                // new, as in "BeginExpand:0" followed by "Expanded:1".
                mEvents << EventName(signal) + QStringLiteral(":") + QString::number(mPanel->State());
            });
        }
    }

    // Turns a signal into readable text for the event list. Pointers to members can be compared
    // but not used in a switch, hence the chain of ifs; what matches none of the three is taken as
    // OnPanelExpanded.
    static QString EventName(void (TSlidePanel::*signal)(TSlidePanel*))
    {
        if (signal == &TSlidePanel::OnPanelBeginCollapse)
            return QStringLiteral("BeginCollapse");
        if (signal == &TSlidePanel::OnPanelCollapsed)
            return QStringLiteral("Collapsed");
        if (signal == &TSlidePanel::OnPanelBeginExpand)
            return QStringLiteral("BeginExpand");
        return QStringLiteral("Expanded");
    }

    // Parent of the panel, which in turn is the parent of the button and the label. Destroying the
    // form frees them, so the raw pointers below own nothing.
    QWidget mForm;
    TSlidePanel* mPanel = nullptr;
    QPushButton* mChild = nullptr;
    QLabel* mCaption = nullptr;
    QStringList mEvents;
};

TEST_F(SlidePanelTest, CollapseAndExpandSequence)
{
    // The picture does not exist, so no background is made. Starting collapsed sends Collapsed
    // without a BeginCollapse.
    mPanel->Init(psCollapsed, cdLeft, true, QStringLiteral("/no/such/background.jpg"), nullptr);
    EXPECT_EQ(mPanel->width(), 1);
    EXPECT_FALSE(mPanel->isVisible());
    EXPECT_FALSE(mChild->isEnabled());
    EXPECT_EQ(mPanel->Background(), nullptr);
    EXPECT_EQ(mPanel->OpenCloseButton()->objectName(), QStringLiteral("KVX_SlidePanelButton"));
    // The position comes from the unfolded size: 220 - 15 = 205 and 400 / 2 - 15 = 185, although
    // the panel is already one pixel wide.
    EXPECT_EQ(mPanel->OpenCloseButton()->pos(), QPoint(220 - 15, 400 / 2 - 15));
    EXPECT_EQ(mEvents, QStringList{QStringLiteral("Collapsed:0")});
    mEvents.clear();

    // Collapse() toggles: called on a collapsed panel it unfolds it.
    mPanel->Collapse();
    EXPECT_EQ(mEvents, (QStringList{QStringLiteral("BeginExpand:0"), QStringLiteral("Expanded:1")}));
    // One pixel less than the 220 the panel had before Init.
    EXPECT_EQ(mPanel->width(), 219);
    EXPECT_TRUE(mPanel->isVisible());
    EXPECT_TRUE(mPanel->IsExpanded());
    EXPECT_TRUE(mChild->isEnabled());
    EXPECT_EQ(mPanel->Align(), TPanelAlign::alLeft);
    // Captions on the panel are white in every look.
    EXPECT_EQ(mCaption->palette().color(QPalette::WindowText), QColor(Qt::white));
    mEvents.clear();

    // A click on the background does nothing while expanded.
    mPanel->ExpandBackgroundClick();
    EXPECT_TRUE(mEvents.isEmpty());

    mPanel->CollapseButtonClick();
    EXPECT_EQ(mEvents, (QStringList{QStringLiteral("BeginCollapse:1"), QStringLiteral("Collapsed:0")}));
    EXPECT_TRUE(mPanel->IsCollapsed());
    EXPECT_EQ(mPanel->width(), 1);
    EXPECT_FALSE(mPanel->isVisible());
    EXPECT_FALSE(mChild->isEnabled());
    mEvents.clear();

    mPanel->ExpandBackgroundClick();
    EXPECT_EQ(mEvents, (QStringList{QStringLiteral("BeginExpand:0"), QStringLiteral("Expanded:1")}));
}

// With cdUp the height folds and the width stays at 220. Unlike a collapsed start, an expanded one
// sends no event. The height goes from 400 to 1 and comes back as 399, one less, like the width of
// a cdLeft panel.
TEST_F(SlidePanelTest, VerticalPanelsFoldTheirHeight)
{
    mPanel->Init(psExpanded, cdUp, true, QString(), nullptr);
    EXPECT_TRUE(mEvents.isEmpty());
    EXPECT_TRUE(mPanel->isVisible());
    EXPECT_TRUE(mChild->isEnabled());
    mPanel->Collapse();
    EXPECT_EQ(mPanel->height(), 1);
    EXPECT_EQ(mPanel->width(), 220);
    mPanel->Collapse();
    EXPECT_EQ(mPanel->height(), 399);
}

TEST_F(SlidePanelTest, BackgroundFillsThePanelAndUnfoldsItOnClick)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("background.jpg"));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    // The background needs a real file to load, so the test stops here if the picture cannot be
    // written.
    ASSERT_TRUE(image.save(picture, "JPG"));

    mPanel->Init(psCollapsed, cdLeft, true, picture, nullptr);
    ASSERT_NE(mPanel->Background(), nullptr);
    EXPECT_EQ(mPanel->Background()->parentWidget(), mPanel);
    EXPECT_TRUE(mPanel->Background()->hasScaledContents());
    // Drops the Collapsed event that Init has sent.
    mEvents.clear();

    // Sends the picture's own signal in place of a mouse click, which tests the connection to the
    // panel.
    emit mPanel->Background()->clicked();
    EXPECT_EQ(mEvents, (QStringList{QStringLiteral("BeginExpand:0"), QStringLiteral("Expanded:1")}));
    EXPECT_EQ(mPanel->Background()->geometry(), mPanel->rect());
    // The button and the picture stay enabled whatever the state.
    mPanel->Collapse();
    EXPECT_TRUE(mPanel->OpenCloseButton()->isEnabled());
    EXPECT_TRUE(mPanel->Background()->isEnabled());
}

} // namespace
