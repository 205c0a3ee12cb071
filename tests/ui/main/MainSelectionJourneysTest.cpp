// Journeys through the main window as a person takes them: the program's
// window over a generated collection file, driven by clicks, keys and menu
// commands, checked by what the window shows and by the file it saved.
#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "model/cLookupItems.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "platform/registry/Registry.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cSection.h"
#include "support/EventWait.h"
#include "support/ModalDialogs.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"
#include "ui/edit/fComic.h"
#include "ui/edit/fComicPages.h"
#include "ui/main/cDetailsBrowser.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"
#include "ui/main/MainJourney.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>

using namespace ik::test;

namespace {

// A collection file of count generated comics, in the folder.
QString GenerateCollection(const QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("journey.ikv"));
    QProcess generator;
    generator.start(QStringLiteral(IK_IKVGEN),
                    {QString::number(count), path, QStringLiteral("--seed"), QStringLiteral("11")});
    if (!generator.waitForFinished(120000) || generator.exitCode() != 0)
        ADD_FAILURE() << generator.readAllStandardError().toStdString();
    return path;
}

// The program's main window over a collection file, opened as at start:
// the file is the one the settings name, the managers live beside the
// window. Closing it saves the collection as a close from the menu does.
class TJourneyWindow {
public:
    explicit TJourneyWindow(const QString& file)
    {
        CreateGlobalPrefs();
        Prefs->Ini().WriteBool(QStringLiteral("Settings"), QStringLiteral("ReadOnly"), false);
        Prefs->SetCurrentDatabaseFilename(file);
        SetFilterManager(&mFilters);
        SetFieldListManager(&mFieldLists);
        mForm = std::make_unique<TfmMain>();
        mForm->resize(1400, 900);
        mForm->show();
        WaitFor([this] { return mForm->LayoutInitializeCount() > 0; }, 30000);
        QApplication::setActiveWindow(mForm.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(mForm.get()));
        // The templates lie beside the program, which the tests are not.
        mForm->InitDetailsTemplates(BuildDir() + QStringLiteral("/Templates/"), QString());
    }
    ~TJourneyWindow() { Close(); }
    TJourneyWindow(const TJourneyWindow&) = delete;
    TJourneyWindow& operator=(const TJourneyWindow&) = delete;

    void Close()
    {
        if (!mForm)
            return;
        mForm->SetUnattendedClose(true);
        mForm->close();
        mForm.reset();
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
    }

    TfmMain* operator->() const { return mForm.get(); }
    TMainViews& Views() const { return *mForm->Views(); }
    QTreeView* List() const { return mForm->Views()->tlMain; }
    TComicRoot& Root() const { return static_cast<TComicRoot&>(*mForm->Root()); }
    TComic* ComicAt(int row) const
    {
        return dynamic_cast<TComic*>(Views().GetDataObjectFromNode(List()->model()->index(row, 0)));
    }
    // The comic of a list row, fetched first when the view has not yet.
    QModelIndex Row(int row, int column = 0) const
    {
        QAbstractItemModel* model = List()->model();
        while (row >= model->rowCount() && model->canFetchMore({}))
            model->fetchMore({});
        return model->index(row, column);
    }
    // A left click in the middle of a row's cell, as the mouse gives it.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = {}, int column = 0) const
    {
        const QModelIndex index = Row(row, column);
        List()->scrollTo(index);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, modifiers, List()->visualRect(index).center());
        QCoreApplication::processEvents();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) const
    {
        List()->setFocus();
        QTest::keyClick(List(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    // Runs a menu command of the menu bar (by its name) as a click on its
    // entry in its menu.
    void MenuCommand(const QString& name) const
    {
        QMenu* holder = nullptr;
        QAction* command = nullptr;
        const auto search = [&](const auto& self, QMenu* menu) -> void {
            for (QAction* action : menu->actions()) {
                if (command)
                    return;
                if (action->objectName() == name) {
                    holder = menu;
                    command = action;
                } else if (action->menu()) {
                    self(self, action->menu());
                }
            }
        };
        for (QAction* top : mForm->menuBar()->actions())
            if (top->menu() && !command)
                search(search, top->menu());
        ASSERT_NE(command, nullptr) << name.toStdString();
        ASSERT_TRUE(command->isEnabled() && command->isVisible()) << name.toStdString();
        holder->popup(mForm->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(holder));
        QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(command).center());
        QCoreApplication::processEvents();
    }
    // Typed keys go where the keyboard focus is, at a person's pace (a
    // scanner's burst of keys is a barcode).
    void Type(const QString& text) const
    {
        for (QChar c : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : List();
            QTest::keyClick(target, c.toLatin1(), {}, 80);
        }
    }
    void KeyToFocus(int key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : List();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    int RowCount() const
    {
        QAbstractItemModel* model = List()->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        return model->rowCount();
    }
    // The list column that shows the field, -1 for none.
    int ColumnOf(int fieldId) const
    {
        const auto& columns = Views().ListModel()->Columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].tag == fieldId && !columns[i].checkColumn)
                return int(i);
        return -1;
    }
    TComic* ComicById(int index) const
    {
        for (TDataItem* item : *Root().ItemList())
            if (item->Id() == index)
                return dynamic_cast<TComic*>(item);
        return nullptr;
    }
    // The text the details page shows now.
    QString PageText() const { return DetailsPageText(*mForm); }
    bool PageShows(const QString& text) const
    {
        return WaitFor([&] { return PageText().contains(text); }, 30000);
    }

private:
    TFilterManager mFilters;
    TFieldListManager mFieldLists;
    std::unique_ptr<TfmMain> mForm;
};

// Every value of a comic by field, for finding what an edit changed.
std::map<int, QString> ValuesOf(TComic& comic, TRootItem& root)
{
    std::map<int, QString> values;
    for (TDataItem* entry : root.MetaInfo()->FieldList())
        if (auto* field = dynamic_cast<TDataField*>(entry); field && field->Id() < 1000)
            values[field->Id()] = comic.getValueAsString(field, false);
    return values;
}

class MainSelectionJourney : public testing::Test {
protected:
    void TearDown() override
    {
        SetYesNoHandler(nullptr);
        // The next test starts from the program's own settings.
        CreateGlobalPrefs();
        Prefs->Ini().EraseSection(QStringLiteral("fmMain"));
        Prefs->SetCurrentDatabaseFilename(QString());
        FreeGlobalPrefs();
    }
    QTemporaryDir dir;
};

} // namespace

// Each click on a comic shows that comic on the details page.
TEST_F(MainSelectionJourney, TheDetailsPageFollowsEveryClickedComic)
{
    const QString file = GenerateCollection(dir, 40);
    TJourneyWindow window(file);
    if (window->pnInfo->HotSpotClosed())
        window->pnInfo->RestoreHotSpot();
    // Two comics of different titles.
    int first = 0;
    int second = 1;
    while (window.ComicAt(second) &&
           window.ComicAt(second)->MainComicSection()->Title() == window.ComicAt(first)->MainComicSection()->Title())
        ++second;
    ASSERT_NE(window.ComicAt(second), nullptr);
    const QString firstTitle = window.ComicAt(first)->MainComicSection()->Title();
    const QString secondTitle = window.ComicAt(second)->MainComicSection()->Title();

    window.ClickRow(first);
    EXPECT_TRUE(window.PageShows(firstTitle)) << window.PageText().toStdString();
    window.ClickRow(second);
    EXPECT_TRUE(window.PageShows(secondTitle)) << window.PageText().toStdString();
    EXPECT_EQ(window->DetailsItem(), window.ComicAt(second));
    window.ClickRow(first);
    EXPECT_TRUE(window.PageShows(firstTitle)) << window.PageText().toStdString();
}

// A click on a column's header sorts the list by that column; a second
// click on it reverses the order.
TEST_F(MainSelectionJourney, AHeaderClickSortsAndASecondClickReverses)
{
    const QString file = GenerateCollection(dir, 300);
    TJourneyWindow window(file);
    // The issue column of the default columns; its numbers tell the order.
    const int column = window.ColumnOf(ComicFieldID::dfIssue);
    ASSERT_GE(column, 0);
    QHeaderView* header = window.List()->header();
    const auto clickHeader = [&] {
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
        QCoreApplication::processEvents();
    };
    const auto shownIssueNumbers = [&] {
        std::vector<int> numbers;
        for (int row = 0; row < window.RowCount(); ++row) {
            const QString text = window.Row(row, column).data().toString();
            static const QRegularExpression number(QStringLiteral("-?\\d+"));
            const QRegularExpressionMatch match = number.match(text);
            numbers.push_back(match.hasMatch() ? match.captured().toInt() : INT_MIN);
        }
        return numbers;
    };
    const std::vector<int> before = shownIssueNumbers();
    ASSERT_EQ(before.size(), 300u);

    clickHeader();
    const std::vector<int> sorted = shownIssueNumbers();
    const bool ascending = std::is_sorted(sorted.begin(), sorted.end());
    const bool descending = std::is_sorted(sorted.rbegin(), sorted.rend());
    EXPECT_TRUE(ascending || descending) << "sorted by the clicked column";
    EXPECT_EQ(header->sortIndicatorSection(), column);

    clickHeader();
    const std::vector<int> reversed = shownIssueNumbers();
    EXPECT_TRUE(std::equal(reversed.begin(), reversed.end(), sorted.rbegin(), sorted.rend())) << "the order reversed";
    EXPECT_NE(sorted, before) << "the generated order is no sorted one";
    EXPECT_EQ(header->sortIndicatorSection(), column);
    EXPECT_NE(header->sortIndicatorOrder() == Qt::AscendingOrder, ascending);
}

// Ctrl+A in a list of 20,000 comics (loaded a screen at a time) selects
// them all, and Edit Multiple Comics then changes every one of them and
// nothing else of any.
TEST_F(MainSelectionJourney, SelectAllThenEditMultipleChangesEveryComicAndOnlyTheTickedField)
{
    constexpr int kComics = 20000;
    const QString file = GenerateCollection(dir, kComics);
    std::map<int, std::map<int, QString>> sample;
    {
        TJourneyWindow window(file);
        ASSERT_EQ(window.Root().ItemList()->Count(), kComics);
        EXPECT_LT(window.List()->model()->rowCount(), kComics) << "the list loads its rows as it scrolls";
        for (TDataItem* item : *window.Root().ItemList())
            if (item->Id() % 211 == 0)
                sample[item->Id()] = ValuesOf(*static_cast<TComic*>(item), window.Root());
        window.ClickRow(0);
        window.Key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(window.Views().GetSelectedCount(), kComics);
        EXPECT_TRUE(window->pnSelection->text().contains(QStringLiteral("%1 of %1").arg(kComics)))
            << window->pnSelection->text().toStdString();

        bool shown = false;
        WhenModal<TfmComic>([&shown](TfmComic* form) {
            shown = true;
            form->findChild<QCheckBox*>(QStringLiteral("emptycheck_%1").arg(ComicFieldID::dfCertNumber))->click();
            form->mValuePage->edCertNumber->setText(QStringLiteral("H56-CERT"));
            form->btOkClick();
        });
        window.Key(Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_TRUE(WaitFor([&shown] { return shown; }, 20000));
        window.Close();
    }
    TJourneyWindow reopened(file);
    ASSERT_EQ(reopened.Root().ItemList()->Count(), kComics);
    int changed = 0;
    for (TDataItem* item : *reopened.Root().ItemList())
        changed += item->getValueAsStringByID(ComicFieldID::dfCertNumber, false) == QStringLiteral("H56-CERT");
    EXPECT_EQ(changed, kComics);
    ASSERT_FALSE(sample.empty());
    for (const auto& [index, values] : sample) {
        TComic* comic = reopened.ComicById(index);
        ASSERT_NE(comic, nullptr) << index;
        std::map<int, QString> now = ValuesOf(*comic, reopened.Root());
        for (const auto& [field, value] : values) {
            if (field == ComicFieldID::dfCertNumber || field == BookFieldID::dfLastModified)
                continue;
            EXPECT_EQ(now[field], value) << "comic " << index << ", field " << field;
        }
    }
}

// Comics dragged from the list onto a folder of the tree all take that
// folder's value, a few as well as many, and keep it in the saved file.
TEST_F(MainSelectionJourney, ComicsDroppedOnAFolderAllMoveThere)
{
    const QString file = GenerateCollection(dir, 3000);
    std::map<int, QString> moved; // comic id -> series it was dropped on
    {
        TJourneyWindow window(file);
        QTreeView* tree = window.Views().tvMain;
        QAbstractItemModel* folders = tree->model();
        for (const int count : {2, 1800}) {
            // The tree was built anew by the last drop.
            const QModelIndex collection = folders->index(0, 0);
            ASSERT_TRUE(collection.isValid());
            tree->expand(collection);
            ASSERT_GT(folders->rowCount(collection), 3);
            // All comics in the list, the first count of them selected.
            tree->scrollTo(collection);
            const QRect top = tree->visualRect(collection);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, top.center());
            QCoreApplication::processEvents();
            window.ClickRow(0);
            window.ClickRow(count - 1, Qt::ShiftModifier);
            ASSERT_EQ(window.Views().GetSelectedCount(), count);
            std::vector<int> ids;
            for (int row = 0; row < count; ++row)
                ids.push_back(window.ComicAt(row)->Id());
            // A folder the first comic is not in.
            const QString firstSeries = window.ComicAt(0)->getValueAsStringByID(BookFieldID::dfSeries, false);
            QModelIndex target;
            for (int row = 0; row < folders->rowCount(collection) && !target.isValid(); ++row)
                if (const QModelIndex folder = folders->index(row, 0, collection);
                    !folder.data().toString().isEmpty() && !folder.data().toString().startsWith(firstSeries) &&
                    !folder.data().toString().startsWith(QLatin1Char('[')))
                    target = folder;
            ASSERT_TRUE(target.isValid());
            auto* folderItem = dynamic_cast<TLookupItem*>(window.Views().GetDataObjectFromNode(target));
            ASSERT_NE(folderItem, nullptr);
            const QString series = folderItem->DisplayName();

            // The drag's own data, dropped where the folder is drawn.
            std::unique_ptr<QMimeData> data(window->ItemDragData(window.List()));
            ASSERT_NE(data, nullptr);
            tree->scrollTo(target);
            const QPoint at = tree->visualRect(target).center();
            QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(tree->viewport(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(tree->viewport(), &move);
            EXPECT_TRUE(move.isAccepted()) << "the folder takes the comics";
            QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(tree->viewport(), &drop);
            QCoreApplication::processEvents();

            int inFolder = 0;
            for (int id : ids) {
                TComic* comic = window.ComicById(id);
                ASSERT_NE(comic, nullptr);
                inFolder += comic->getValueAsStringByID(BookFieldID::dfSeries, false) == series;
                moved[id] = series;
            }
            EXPECT_EQ(inFolder, count) << "dropped on " << series.toStdString();
        }
        window.Close();
    }
    TJourneyWindow reopened(file);
    int kept = 0;
    for (const auto& [id, series] : moved)
        if (TComic* comic = reopened.ComicById(id))
            kept += comic->getValueAsStringByID(BookFieldID::dfSeries, false) == series;
    EXPECT_EQ(kept, int(moved.size()));
}

// In edit mode (F2) a value typed into a cell and confirmed with Enter is
// the comic's, and the collection file holds it.
TEST_F(MainSelectionJourney, AValueEditedInTheListIsSaved)
{
    const QString file = GenerateCollection(dir, 50);
    int id = -1;
    {
        TJourneyWindow window(file);
        const int column = window.ColumnOf(BookFieldID::dfPublisher);
        ASSERT_GE(column, 0);
        window.ClickRow(3, {}, column);
        id = window.ComicAt(3)->Id();
        window.Key(Qt::Key_F2);
        ASSERT_TRUE(window->InEditMode());
        EXPECT_EQ(window.List()->currentIndex(), window.Row(3, column)) << "the cell stays the current one";
        window.Type(QStringLiteral("Edited in place"));
        window.KeyToFocus(Qt::Key_Return);
        EXPECT_EQ(window.ComicById(id)->getValueAsStringByID(BookFieldID::dfPublisher, false),
                  QStringLiteral("Edited in place"));
        EXPECT_EQ(window.Row(3, column).data().toString(), QStringLiteral("Edited in place"));
        window.Key(Qt::Key_F2);
        EXPECT_FALSE(window->InEditMode());
        window.Close();
    }
    TJourneyWindow reopened(file);
    ASSERT_NE(reopened.ComicById(id), nullptr);
    EXPECT_EQ(reopened.ComicById(id)->getValueAsStringByID(BookFieldID::dfPublisher, false),
              QStringLiteral("Edited in place"));
}

// In the contents view the item commands work on the comic of the story:
// Duplicate copies the comic, Edit edits it, Remove removes it; the saved
// file loads with exactly those changes.
TEST_F(MainSelectionJourney, ContentsViewCommandsWorkOnTheStorysComic)
{
    const QString file = GenerateCollection(dir, 60);
    SetYesNoHandler([](const QString&) { return mrYes; });
    int comics = 0;
    int edited = -1;
    int removed = -1;
    QString duplicatedTitle;
    {
        TJourneyWindow window(file);
        comics = window.Root().ItemList()->Count();
        window.MenuCommand(QStringLiteral("acSectionView"));
        ASSERT_EQ(window->mTreeType, kListTypeSection);
        ASSERT_GT(window.RowCount(), 2);
        const auto storyAt = [&](int row) {
            return dynamic_cast<TSection*>(window.Views().GetDataObjectFromNode(window.Row(row)));
        };
        ASSERT_NE(storyAt(0), nullptr) << "the list shows stories";

        // Duplicate (Ctrl+Ins).
        window.ClickRow(0);
        auto* comic = dynamic_cast<TComic*>(storyAt(0)->Owner());
        ASSERT_NE(comic, nullptr);
        duplicatedTitle = comic->MainComicSection()->Title();
        std::set<int> before;
        for (TDataItem* item : *window.Root().ItemList())
            before.insert(item->Id());
        window.Key(Qt::Key_Insert, Qt::ControlModifier);
        EXPECT_EQ(window.Root().ItemList()->Count(), comics + 1);
        std::set<int> kept{comic->Id()};
        for (TDataItem* item : *window.Root().ItemList())
            if (!before.count(item->Id()))
                kept.insert(item->Id());
        ASSERT_EQ(kept.size(), 2u) << "one new comic";
        for (TDataItem* item : *window.Root().ItemList())
            EXPECT_NE(dynamic_cast<TComic*>(item), nullptr) << "only comics in the list of comics";

        // Edit (Ctrl+Enter) opens the story's comic; the change is kept.
        window.ClickRow(1);
        TSection* story = storyAt(1);
        ASSERT_NE(story, nullptr);
        auto* owner = dynamic_cast<TComic*>(story->Owner());
        ASSERT_NE(owner, nullptr);
        edited = owner->Id();
        const QString ownerTitle = owner->MainComicSection()->Title();
        bool shown = false;
        WhenModal<TfmComic>([&](TfmComic* form) {
            shown = true;
            EXPECT_EQ(form->mMainPage->edTitle->text(), ownerTitle);
            form->mValuePage->edCertNumber->setText(QStringLiteral("CONTENTS-EDIT"));
            form->btOkClick();
        });
        window.Key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(WaitFor([&shown] { return shown; }, 10000));
        ASSERT_NE(window.ComicById(edited), nullptr);
        EXPECT_EQ(window.ComicById(edited)->CertNumber(), QStringLiteral("CONTENTS-EDIT"));
        // The details page after the edit shows the edited comic, not a freed story.
        QTest::qWait(700);

        // Remove (Delete) removes the story's comic.
        kept.insert(edited);
        int last = window.RowCount() - 1;
        while (last > 0 && (!storyAt(last) || kept.count(static_cast<TDataItem*>(storyAt(last)->Owner())->Id())))
            --last;
        ASSERT_GT(last, 0);
        window.ClickRow(last);
        removed = static_cast<TDataItem*>(storyAt(last)->Owner())->Id();
        window.Key(Qt::Key_Delete);
        EXPECT_EQ(window.Root().ItemList()->Count(), comics);
        EXPECT_EQ(window.ComicById(removed), nullptr);
        window.Close();
    }
    TJourneyWindow reopened(file);
    EXPECT_EQ(reopened.Root().ItemList()->Count(), comics) << "the saved file loads, with every comic";
    EXPECT_EQ(reopened.ComicById(removed), nullptr);
    ASSERT_NE(reopened.ComicById(edited), nullptr);
    EXPECT_EQ(reopened.ComicById(edited)->CertNumber(), QStringLiteral("CONTENTS-EDIT"));
    int withTitle = 0;
    for (TDataItem* item : *reopened.Root().ItemList())
        if (auto* comic = dynamic_cast<TComic*>(item))
            withTitle += comic->MainComicSection()->Title() == duplicatedTitle;
    EXPECT_GE(withTitle, 2) << "the duplicate is a comic of the file";
}
