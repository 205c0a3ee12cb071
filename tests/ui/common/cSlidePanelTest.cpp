#include "ui/common/cKVXAdvSmoothListBox.h"
#include "ui/common/cKVXRoundedButton.h"
#include "ui/common/cSlidePanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QImage>
#include <QScrollBar>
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
        for (auto signal : {&TSlidePanel::OnPanelBeginCollapse, &TSlidePanel::OnPanelCollapsed,
                            &TSlidePanel::OnPanelBeginExpand, &TSlidePanel::OnPanelExpanded}) {
            QObject::connect(mPanel, signal, mPanel, [this, signal](TSlidePanel* sender) {
                EXPECT_EQ(sender, mPanel);
                mEvents << EventName(signal) + QStringLiteral(":") + QString::number(mPanel->State());
            });
        }
    }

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

    QWidget mForm;
    TSlidePanel* mPanel = nullptr;
    QPushButton* mChild = nullptr;
    QLabel* mCaption = nullptr;
    QStringList mEvents;
};

TEST_F(SlidePanelTest, CollapseAndExpandSequence)
{
    mPanel->Init(psCollapsed, cdLeft, true, QStringLiteral("/no/such/background.jpg"), nullptr);
    EXPECT_EQ(mPanel->width(), 1);
    EXPECT_FALSE(mPanel->isVisible());
    EXPECT_FALSE(mChild->isEnabled());
    EXPECT_EQ(mPanel->Background(), nullptr);
    EXPECT_EQ(mPanel->OpenCloseButton()->objectName(), QStringLiteral("KVX_SlidePanelButton"));
    EXPECT_EQ(mPanel->OpenCloseButton()->pos(), QPoint(220 - 15, 400 / 2 - 15));
    EXPECT_EQ(mEvents, QStringList{QStringLiteral("Collapsed:0")});
    mEvents.clear();

    mPanel->Collapse();
    EXPECT_EQ(mEvents, (QStringList{QStringLiteral("BeginExpand:0"), QStringLiteral("Expanded:1")}));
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
    ASSERT_TRUE(image.save(picture, "JPG"));

    mPanel->Init(psCollapsed, cdLeft, true, picture, nullptr);
    ASSERT_NE(mPanel->Background(), nullptr);
    EXPECT_EQ(mPanel->Background()->parentWidget(), mPanel);
    EXPECT_TRUE(mPanel->Background()->hasScaledContents());
    mEvents.clear();

    emit mPanel->Background()->clicked();
    EXPECT_EQ(mEvents, (QStringList{QStringLiteral("BeginExpand:0"), QStringLiteral("Expanded:1")}));
    EXPECT_EQ(mPanel->Background()->geometry(), mPanel->rect());
    // The button and the picture stay enabled whatever the state.
    mPanel->Collapse();
    EXPECT_TRUE(mPanel->OpenCloseButton()->isEnabled());
    EXPECT_TRUE(mPanel->Background()->isEnabled());
}

TEST(RoundedButtonTest, CaptionColourFollowsTheState)
{
    TKVXRoundedButton button;
    EXPECT_EQ(button.FontColour(), QColor(0xFF, 0xFA, 0xFA));
    const struct {
        bool enabled, pressed, hot;
        QColor colour;
    } cases[] = {
        {true, false, false, QColor(0x61, 0x61, 0x61)},
        {true, false, true, QColor(0x32, 0x33, 0x32)},
        {true, true, true, QColor(0xFF, 0xFA, 0xFA)},
        {false, true, true, QColor(0x80, 0x80, 0x80)},
        {false, false, false, QColor(0x80, 0x80, 0x80)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(button.CaptionColour(c.enabled, c.pressed, c.hot), c.colour);

    button.setEnabled(false);
    button.resize(80, 24);
    button.grab();
    EXPECT_EQ(button.FontColour(), QColor(0x80, 0x80, 0x80));
}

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
