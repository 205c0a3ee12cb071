// The add screen's type-ahead on a plain line edit, against the fake suggest
// service: the popup's selection states, hiding, and fast typing, where only
// the newest request's reply for the text in the box is shown.
#include "online/cComicInstantSearch.h"
#include "online/cInstantSearchThread.h"
#include "services/DpiUtils.h"
#include "services/ServiceAddresses.h"
#include "services/UserMessages.h"
#include "support/EventWait.h"
#include "support/FakeOnlineServices.h"
#include "support/FakeTypeAhead.h"
#include "support/GlobalPrefsScope.h"
#include "ui/common/cAppSkins.h"
#include "ui/online/cAddAutoInstantSearch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

class AddTypeAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        typeAhead = std::make_unique<FakeTypeAhead>(fake);
        form = std::make_unique<QWidget>();
        form->resize(600, 500);
        box = new QLineEdit(form.get());
        box->setGeometry(10, 10, 300, 24);
        elsewhere = new QPushButton(QStringLiteral("Search"), form.get());
        elsewhere->setGeometry(10, 450, 100, 30);
        form->show();
        box->setFocus();
        controller = CreateComicAddInstantSearch(box, form.get());
        controller->OnViewRecordSelected = [this] { ++picked; };
        controller->OnViewRecordSelectedByReturn = [this] { ++pickedByReturn; };
        controller->OnEditorKeyDown = [this](QKeyEvent* event) { hostKeys.push_back(event->key()); };
    }
    void TearDown() override
    {
        controller.reset();
        EXPECT_TRUE(WaitFor([] { return TInstantSearchThread::LiveCount() == 0; }));
        form.reset();
        typeAhead.reset();
        fake.Stop();
        ResetServiceBases();
    }

    void Key(int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(box, &release);
    }
    void Type(const QString& text)
    {
        for (const QChar c : text)
            Key(c == QLatin1Char(' ') ? Qt::Key_Space : QKeySequence(c.toUpper())[0].key(), QString(c));
    }
    void Backspace() { Key(Qt::Key_Backspace); }
    void Click(QWidget* widget)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
    int Cards() const { return controller->DataSource() ? controller->DataSource()->RecordCount() : 0; }
    QString CardTitle(int card) const { return controller->DataSource()->getSearchStringForIdx(card); }
    // Types and waits until the reply for the text is shown.
    void TypeAndWait(const QString& text)
    {
        Type(text);
        ASSERT_TRUE(WaitFor([&] { return controller->PopupVisible() && controller->DataSource()
                                          && controller->DataSource()->SearchString() == box->text(); }));
    }

    GlobalPrefsScope prefs;
    FakeOnlineServices fake;
    std::unique_ptr<FakeTypeAhead> typeAhead;
    std::unique_ptr<QWidget> form;
    QLineEdit* box = nullptr;
    QPushButton* elsewhere = nullptr;
    std::unique_ptr<TAddAutoInstantSearch> controller;
    int picked = 0;
    int pickedByReturn = 0;
    std::vector<int> hostKeys;
};

// Down walks the cards and on to the label strip (the popup highlighted),
// where it stays; Up walks back to the exact typed text with the caret at
// its end. The box shows the highlighted card's title, and the arrows never
// change the typed text.
TEST_F(AddTypeAheadTest, UpAndDownWalkFromTheTypedTextThroughTheCardsToTheLabelStrip)
{
    TypeAndWait(QStringLiteral("spider"));
    ASSERT_EQ(Cards(), 2);
    const std::size_t sent = typeAhead->Queries().size();
    EXPECT_EQ(controller->SelectedCardIdx(), -1);
    EXPECT_TRUE(controller->SearchStringLabel()->text().contains(QStringLiteral("spider")));
    EXPECT_EQ(controller->Popup()->geometry().top(), box->geometry().bottom() + 1) << "under the box";

    struct TStep {
        int key;
        int selected;
        const char* text;
        bool highlighted;
    };
    const std::vector<TStep> steps = {{Qt::Key_Down, 0, "Spider-Man", false},
                                      {Qt::Key_Down, 1, "The Amazing Spider-Man", false},
                                      {Qt::Key_Down, 2, "spider", true},
                                      {Qt::Key_Down, 2, "spider", true},
                                      {Qt::Key_Up, 1, "The Amazing Spider-Man", false},
                                      {Qt::Key_Up, 0, "Spider-Man", false},
                                      {Qt::Key_Up, -1, "spider", false},
                                      {Qt::Key_Up, -1, "spider", false}};
    for (const TStep& step : steps) {
        Key(step.key);
        EXPECT_EQ(controller->SelectedCardIdx(), step.selected);
        EXPECT_EQ(box->text(), QString::fromUtf8(step.text)) << step.selected;
        EXPECT_EQ(controller->PopupColor() == TAppSkins::GetSelectionColor(), step.highlighted) << step.selected;
        EXPECT_EQ(controller->InstantSearchText(), QStringLiteral("spider"));
        EXPECT_TRUE(controller->PopupVisible());
    }
    EXPECT_EQ(box->cursorPosition(), 6);
    EXPECT_FALSE(box->hasSelectedText());
    QCoreApplication::processEvents();
    EXPECT_EQ(typeAhead->Queries().size(), sent) << "walking the cards sends nothing";
}

TEST_F(AddTypeAheadTest, ReturnPicksTheCardTheLabelOrGoesToTheHost)
{
    TypeAndWait(QStringLiteral("spider"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(pickedByReturn, 1);
    EXPECT_EQ(controller->getSelectedMatch()->QZID(), QStringLiteral("101"));
    EXPECT_FALSE(controller->PopupVisible());
    EXPECT_TRUE(hostKeys.empty());

    // The picked card's title stays in the box.
    EXPECT_EQ(box->text(), QStringLiteral("Spider-Man"));

    // On the label strip, Return is the label's click: the typed text back
    // in the box and the pick raised.
    box->clear();
    TypeAndWait(QStringLiteral("spider"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(controller->SelectedCardIdx(), 2);
    Key(Qt::Key_Return);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(box->text(), QStringLiteral("spider"));
    EXPECT_FALSE(controller->PopupVisible());

    // No card: the host's key-down gets Return, then the popup hides.
    box->clear();
    TypeAndWait(QStringLiteral("bat"));
    Key(Qt::Key_Return);
    EXPECT_EQ(hostKeys, std::vector<int>{Qt::Key_Return});
    EXPECT_FALSE(controller->PopupVisible());
    EXPECT_EQ(pickedByReturn, 1);
}

TEST_F(AddTypeAheadTest, AClickOnACardPicksIt)
{
    TypeAndWait(QStringLiteral("bat"));
    QListView* grid = controller->Grid();
    const QRect second = grid->visualRect(controller->DataSource()->index(1));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(second.center()), grid->viewport()->mapToGlobal(QPointF(second.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(controller->SelectedCardIdx(), 1);
    EXPECT_EQ(controller->getSelectedMatch()->QZID(), QStringLiteral("105"));
    EXPECT_EQ(box->text(), QStringLiteral("Batman & Robin"));
}

// A click in the box keeps the popup; one elsewhere hides it and puts the
// highlighted card's text (or the typed text) in the box.
TEST_F(AddTypeAheadTest, AClickOutsideBoxAndPopupHidesThePopup)
{
    TypeAndWait(QStringLiteral("bat"));
    Click(box);
    EXPECT_TRUE(controller->PopupVisible());
    Key(Qt::Key_Down);
    Click(elsewhere);
    EXPECT_FALSE(controller->PopupVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Batman"));

    // A press in the box shows the cards it still has.
    Click(box);
    EXPECT_TRUE(controller->PopupVisible());
}

TEST_F(AddTypeAheadTest, DeletingTheLastCharacterHidesThePopupWithoutARequest)
{
    TypeAndWait(QStringLiteral("b"));
    const std::size_t sent = typeAhead->Queries().size();
    Backspace();
    EXPECT_FALSE(controller->PopupVisible());
    EXPECT_EQ(Cards(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(typeAhead->Queries().size(), sent);
    EXPECT_FALSE(controller->Searching());
}

TEST_F(AddTypeAheadTest, SwitchedOffTypingChangesTheTextOnly)
{
    int changes = 0;
    controller->OnEditorChanged = [&changes] { ++changes; };
    controller->Activate(false);
    Type(QStringLiteral("bat"));
    EXPECT_EQ(changes, 3) << "from key-up only";
    EXPECT_FALSE(controller->Searching());
    controller->Activate(true);
    Type(QStringLiteral("m"));
    ASSERT_TRUE(WaitFor([&] { return controller->PopupVisible(); }));
    EXPECT_EQ(typeAhead->Queries(), std::vector<QString>{QStringLiteral("batm")});
}

// Typing fast: each keystroke aborts the request before it without waiting,
// so a slow reply to an older text never replaces the cards of the newer
// one, and a reply that comes after the box was emptied is not shown.
TEST_F(AddTypeAheadTest, FastTypingShowsOnlyTheNewestReply)
{
    typeAhead->SetDelay(QStringLiteral("s"), 400);
    typeAhead->SetDelay(QStringLiteral("sp"), 400);
    QElapsedTimer timer;
    timer.start();
    Type(QStringLiteral("spi"));
    EXPECT_LT(timer.elapsed(), 200) << "typing never waits for a request";
    ASSERT_TRUE(WaitFor([&] { return controller->PopupVisible(); }));
    EXPECT_EQ(controller->DataSource()->SearchString(), QStringLiteral("spi"));
    // Long enough for the slow replies to have come, had they not been aborted.
    WaitFor([] { return false; }, 600);
    EXPECT_EQ(controller->DataSource()->SearchString(), QStringLiteral("spi"));
    EXPECT_EQ(Cards(), 2);

    typeAhead->SetDelay(QStringLiteral("b"), 300);
    box->clear();
    Type(QStringLiteral("b"));
    box->clear();
    WaitFor([] { return false; }, 500);
    EXPECT_FALSE(controller->PopupVisible());
    EXPECT_EQ(Cards(), 0);
}

// A reply is shown only when it is the newest request's and its text is the
// box's: one for another text, or of an older number, is dropped.
TEST_F(AddTypeAheadTest, AReplyOfAnotherRequestOrTextIsDropped)
{
    Type(QStringLiteral("bat"));
    ASSERT_TRUE(WaitFor([&] { return controller->PopupVisible(); }));
    const int current = controller->CurrentRequestID();
    typeAhead->SetDelay(QStringLiteral("batm"), 300);
    Type(QStringLiteral("m"));
    ASSERT_TRUE(controller->Searching());

    TComicInstantSearch older;
    older.ProcessResults(R"({"suggest": [{"id": 1, "title": "Old"}]})");
    controller->ProcessInstantSearch(&older, current);
    EXPECT_NE(CardTitle(0), QStringLiteral("Old"));

    ASSERT_TRUE(WaitFor([&] { return controller->DataSource()->SearchString() == QStringLiteral("batm"); }));
    EXPECT_EQ(CardTitle(0), QStringLiteral("Batman"));
}

TEST_F(AddTypeAheadTest, AReplyWithoutSuggestionsHidesAndEmptiesTheCards)
{
    TypeAndWait(QStringLiteral("bat"));
    Type(QStringLiteral("q"));
    ASSERT_TRUE(WaitFor([&] { return !controller->PopupVisible(); }));
    EXPECT_EQ(Cards(), 0);
}

// Covers arrive after the cards: each arrival repaints its card; a notice
// for a card that is not there changes nothing.
TEST_F(AddTypeAheadTest, ArrivingCoversRepaintTheirCards)
{
    TypeAndWait(QStringLiteral("spider"));
    int repaints = 0;
    QObject::connect(controller->DataSource(), &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });
    ASSERT_TRUE(WaitFor([&] {
        return !controller->DataSource()->data(controller->DataSource()->index(0),
                                               TcxInstantSearchDataSourceBase::kTagRole + InstantSearchTag::kCover)
                    .toByteArray()
                    .isEmpty()
            && !controller->DataSource()->data(controller->DataSource()->index(1),
                                               TcxInstantSearchDataSourceBase::kTagRole + InstantSearchTag::kCover)
                    .toByteArray()
                    .isEmpty()
            && repaints >= 2;
    }));
    const int before = repaints;
    controller->InstantSearchCoverDownloadFinished(2);
    controller->InstantSearchCoverDownloadFinished(-1);
    QCoreApplication::postEvent(controller.get(), new TUserMessageEvent(WM_INSTANTSEARCHCOVERDOWNLOADFINISHED, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(repaints, before);
    controller->Grid()->grab(); // paints the cards with their covers

    // A cover is decoded once: later paints reuse the picture until the card
    // changes; a card without cover or outside the results has none.
    const TcxInstantSearchDataSourceBase* source = controller->DataSource();
    const QSize size(40, 60);
    const QPixmap first = source->CoverPixmap(0, size);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(source->CoverPixmap(0, size).cacheKey(), first.cacheKey());
    EXPECT_EQ(source->CoverPixmap(0, size).size(), first.size());
    controller->DataSource()->RecordChanged(0);
    EXPECT_NE(source->CoverPixmap(0, size).cacheKey(), first.cacheKey());
    EXPECT_TRUE(source->CoverPixmap(source->RecordCount(), size).isNull());
}

} // namespace

namespace {

// Pixels of the rectangle that differ from the colour.
int Marked(const QImage& image, const QRect& rect, const QColor& color)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixelColor(x, y) != color ? 1 : 0;
    return count;
}

// The Count cell of a card: the card's colour (the selection's when
// selected), the count picture and the count over it; nothing for a card
// outside the results, and only the colour for a card without a count.
TEST_F(AddTypeAheadTest, TheCountCellShowsTheIssueCountOfItsCard)
{
    typeAhead->SetBody(QStringLiteral("zed"), R"({"suggest": [{"id": 1, "title": "Zed"}]})");
    TypeAndWait(QStringLiteral("spider"));
    const QRect cell(0, 0, 40, 57);
    const QColor unpainted(Qt::magenta);
    const auto paint = [this, &cell, &unpainted](int record, bool selected) {
        QImage image(cell.size(), QImage::Format_RGB32);
        image.fill(unpainted);
        QPainter painter(&image);
        controller->cxInstantSearchPopupLayoutViewItemCountCustomDrawCell(painter, cell, record, selected);
        return image;
    };
    const QImage plain = paint(0, false);
    EXPECT_EQ(plain.pixelColor(39, 56), TAppSkins::GetEditorColor());
    EXPECT_GT(Marked(plain, cell, TAppSkins::GetEditorColor()), 20);
    EXPECT_EQ(paint(1, true).pixelColor(39, 56), TAppSkins::GetSelectionColor());
    for (const int outside : {-1, 2})
        EXPECT_EQ(Marked(paint(outside, false), cell, unpainted), 0) << outside;

    // On the popup the cell sits at the right end of each card.
    const auto rightEnd = [this] {
        const QImage grid = controller->Grid()->grab().toImage();
        const QRect card = controller->Grid()->visualRect(controller->DataSource()->index(0));
        const int width = ScaleByDPI(TInstantSearchBase::kCountCellWidth);
        return Marked(grid, QRect(card.right() - width + 1, card.top(), width, card.height()),
                      TAppSkins::GetEditorColor());
    };
    EXPECT_GT(rightEnd(), 20);
    box->clear();
    TypeAndWait(QStringLiteral("zed"));
    ASSERT_EQ(Cards(), 1);
    EXPECT_EQ(Marked(paint(0, false), cell, TAppSkins::GetEditorColor()), 0);
    EXPECT_EQ(rightEnd(), 0);
}

} // namespace
