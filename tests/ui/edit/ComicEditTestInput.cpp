// What reaches the comic screen from outside its fields: barcodes from the
// scanners, keys, links it opens, the shared pick-list models and its icons.
#include "ComicEditTestFixtures.h"
#include "support/EventWait.h"
#include "support/FakeScanners.h"
#include "support/TestEnvironment.h"
#include "ui/edit/fComicIcons.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <set>

using namespace ik::test;
using namespace BookFieldID;
using namespace ComicFieldID;

// The scan's route is tested from delivery to field: the shown screen accepts the phone's text,
// brings the barcode's page to the front, cleans the text and replaces what the field held.
TEST_F(ComicEditTest, PhoneScansReachTheBarcodeFieldWhileTheScreenIsShown)
{
    // The fake is declared outside the screen's steps because its state is read again once the
    // screen has closed.
    TFakePhoneScanner phone;
    Open(FullComic(), emEdit, [&phone](TfmComic& form) {
        EXPECT_TRUE(phone.IsConnected());
        // Another page is put in front first, so that finding tsMain current after the scan proves
        // the screen switched pages itself.
        form.pcMain->setCurrentWidget(form.tsValue);
        // An ISBN loses its blanks and keeps only digits and X.
        ASSERT_TRUE(phone.Deliver(" 978 0 12 34567 8 x "));
        EXPECT_EQ(form.pcMain->currentWidget(), form.tsMain);
        EXPECT_EQ(form.mMainPage->edISBN->text(), "978012345678X");
        // The whole code is left selected, and the lower-case x of the scan has become the capital
        // X that ISBN check characters use.
        EXPECT_EQ(form.mMainPage->edISBN->selectedText(), "978012345678X");
        // Any other code only loses its blanks.
        phone.Deliver("0 12345-67890 5");
        // The hyphen survives here, which shows that this code did not go through the ISBN rule.
        // The text also replaces the earlier ISBN instead of being added behind it.
        EXPECT_EQ(form.mMainPage->edISBN->text(), "012345-678905");
        form.btCancelClick();
    });
    // Closing the screen has to drop the connection, or a later scan would be delivered to a form
    // that no longer exists.
    EXPECT_FALSE(phone.IsConnected());
    // At least one disconnect is required, not exactly one, so a screen that disconnects more than
    // once while closing still passes.
    EXPECT_GE(phone.disconnects, 1);
}

TEST_F(ComicEditTest, TheHardwareScannerIsPolledOnlyWhileALayerIsOpen)
{
    TFakeScannerFacade scanner;
    Open(FullComic(), emEdit, [&scanner](TfmComic& form) {
        // An open screen alone does not poll: the timer stays off until the web cam button is
        // clicked.
        EXPECT_FALSE(form.tiScanner->isActive());
        // The web cam button opens the web cam layer and starts polling.
        form.mMainPage->btWebCam->click();
        EXPECT_EQ(scanner.connectedMode, int(stWebcam));
        EXPECT_TRUE(form.tiScanner->isActive());
        // The shorter interval makes the next poll come within milliseconds. It is set after the
        // click because the timer is only running from then on.
        form.tiScanner->setInterval(5);
        // The code waits in the fake's queue until a timer tick fetches it, so nothing reaches the
        // field unless polling really works. The blank is dropped on the way: "76194 12345"
        // becomes "7619412345".
        scanner.queued << "76194 12345";
        EXPECT_TRUE(WaitFor([&form] { return form.mMainPage->edISBN->text() == "7619412345"; }));
        EXPECT_GE(scanner.ticks, 1);
        form.btCancelClick();
    });
}

TEST_F(ComicEditTest, LeavingTheBarcodeFieldKeepsItsIsbnCharacters)
{
    Open(FullComic(), emEdit, [](TfmComic& form) {
        form.mMainPage->edISBN->setText("0-19-85 2663-x");
        // The exit handler is called directly, so the result does not depend on the window having
        // the keyboard focus. Hyphens and the blank go and x becomes X, which leaves the ten
        // characters of an ISBN-10.
        form.edISBNExit();
        EXPECT_EQ(form.mMainPage->edISBN->text(), "019852663X");
        form.btCancelClick();
    });
}

// Each combo gets a real F2 key press. The test then checks which pick-list field the screen noted
// and which value, if one is shown, was handed to the edit dialog.
TEST_F(ComicEditTest, F2InAPickListComboOpensTheDialogOfItsValue)
{
    struct TCase {
        const char* combo;
        int fieldID;
        QString value;
    };
    // The fixed lists share the key handler of the combo they belong with.
    const TCase cases[] = {
        {"cbSeries", dfSeries, "Spider ✓"},
        {"cbPublisher", dfPublisher, "Marvelous Ünion"},
        {"cbLabelType", dfGradingcompany, "CGC"},
        {"cbCustomLabel", dfGradingcompany, "CGC"},
        {"cbPageQuality", dfGradingcompany, "CGC"},
        {"cbGradingCompany", dfGradingcompany, "CGC"},
        {"cbCollectionStatus", dfLocation, ""},
        {"cbOwner", dfOwner, ""},
    };
    std::vector<std::pair<int, QString>> edited;
    // The dialog is replaced by a recorder, so no modal window stops the loop. The recorder holds
    // a reference to the local vector and must be removed before the test ends.
    DataItemFormServices().EditLookupItem = [&edited](QWidget*, TLookupItem* item, int fieldID, bool) {
        edited.emplace_back(fieldID, item->DisplayName());
        return false;
    };
    Open(FullComic(), emEdit, [&](TfmComic& form) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.combo);
            auto* combo = form.findChild<QComboBox*>(c.combo);
            ASSERT_NE(combo, nullptr);
            // The list is emptied for each combo, so the size of one checked below counts this key
            // press alone.
            edited.clear();
            // In an editable combo the inner line edit has the keyboard, so the key must arrive
            // there. A combo without one takes the key itself.
            QObject* target = combo->lineEdit() ? static_cast<QObject*>(combo->lineEdit()) : combo;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
            // sendEvent returns only after the key was handled, so the checks can follow at once
            // and the event can live on the stack.
            QCoreApplication::sendEvent(target, &key);
            // The field is noted even when the combo shows no value, so this check stands before
            // the split into empty and filled combos.
            EXPECT_EQ(form.LastLookupKeyField(), c.fieldID);
            // Only a combo that shows a value has a dialog to open.
            if (c.value.isEmpty()) {
                EXPECT_TRUE(edited.empty());
            } else {
                ASSERT_EQ(edited.size(), 1u);
                EXPECT_EQ(edited[0].first, c.fieldID);
                EXPECT_EQ(edited[0].second, c.value);
            }
        }
        form.btCancelClick();
    });
    // The hook is global and would otherwise keep a reference to a vector that ends with this
    // test.
    DataItemFormServices().EditLookupItem = nullptr;
}

TEST_F(ComicEditTest, PagesComeInOrderWithMnemonicsAndTabOrderDownThePage)
{
    Open(FullComic(), emEdit, [](TfmComic& form) {
        QStringList tabs;
        for (int i = 0; i < form.pcMain->count(); ++i)
            tabs << form.pcMain->widget(i)->objectName();
        EXPECT_EQ(tabs, QStringList({"tsMain", "tsDetails", "tsPersonal", "tsValue", "tsCreditsChars", "tsUserDefined",
                                     "tsCovers", "tsSection", "tsLinks"}));
        // A doubled ampersand is shown as one plain "&". A single one would be swallowed and turn
        // the next character into the tab's shortcut.
        EXPECT_EQ(form.pcMain->tabText(form.pcMain->indexOf(form.tsCreditsChars)), "Credits && Characters");

        // Every label names its control and takes a letter no other label of
        // its page took; only a label all of whose letters are taken has none.
        // N and P are always taken: they are Next and Previous.
        for (QWidget* page : std::initializer_list<QWidget*>{form.mMainPage, form.mDetailsPage, form.mPersonalPage,
                                                             form.mValuePage, form.mGeneralPanel}) {
            // The set starts anew for each page, so two pages may use the same letter, but two
            // labels of one page may not.
            std::set<QChar> letters{QLatin1Char('n'), QLatin1Char('p')};
            std::vector<QString> without;
            for (QLabel* label : page->findChildren<QLabel*>()) {
                // A label's shortcut moves the focus to its buddy, so a label without a buddy
                // needs no letter and is skipped.
                if (!label->buddy())
                    continue;
                const QString text = label->text();
                // This looks for an ampersand that marks a letter. In "&Title" it is found at 0
                // and the letter is the "T" at 1, which is stored as "t" because shortcuts ignore
                // case.
                const qsizetype at = text.indexOf(QRegularExpression("&[^&]"));
                if (at < 0) {
                    without.push_back(text);
                    continue;
                }
                // The insert reports false when the letter is already in the set, which is how a
                // clash between two labels shows up.
                EXPECT_TRUE(letters.insert(text.at(at + 1).toLower()).second) << text.toStdString();
            }
            // Labels without a letter are judged only after the whole page was read, since a label
            // further on may be the one that took their letter.
            for (const QString& text : without) {
                for (QChar c : text) {
                    if (c.isLetterOrNumber()) {
                        EXPECT_TRUE(letters.count(c.toLower()))
                            << text.toStdString() << " could take " << QString(c).toStdString();
                    }
                }
            }
        }

        // Tab goes down the left column of the Main page, then the right one.
        const std::vector<QWidget*> expected = {
            form.mMainPage->cbSeries,   form.mMainPage->seIssueNr,   form.mMainPage->edIssueExt,
            form.mMainPage->cbEdition,  form.mMainPage->edTitle,     form.mMainPage->edTitleSort,
            form.mMainPage->cbSeriesGroup, form.mMainPage->edISBN,   form.mMainPage->cbPublisher,
            form.mMainPage->cbImprint,  form.mMainPage->cbFormat};
        std::vector<QWidget*> visited;
        QWidget* current = form.mMainPage->cbSeries;
        // The focus chain is a ring without an end, so the number of steps is limited.
        for (int step = 0; step < 80 && current; ++step) {
            // The chain also passes through the line edits inside combos and spin boxes. Such an
            // inner editor is counted as the control that holds it.
            QWidget* outer = qobject_cast<QComboBox*>(current->parentWidget()) || qobject_cast<QSpinBox*>(current->parentWidget())
                                 ? current->parentWidget() : current;
            // Widgets outside the expected list are passed over, and a combo followed by its own
            // line edit counts once. A control met again later is added a second time and would
            // fail the comparison.
            if (std::find(expected.begin(), expected.end(), outer) != expected.end()
                && (visited.empty() || visited.back() != outer))
                visited.push_back(outer);
            current = current->nextInFocusChain();
        }
        EXPECT_EQ(visited, expected);
        form.btCancelClick();
    });
}

TEST_F(ComicEditTest, EveryScreenSharesOneModelPerPickList)
{
    TLookupListModel* shared = SharedLookupModel(root->SeriesList());
    const QAbstractItemModel* first = nullptr;
    int firstRows = 0;
    Open(FullComic(), emEdit, [&](TfmComic& form) {
        first = form.mMainPage->cbSeries->model();
        // The row count is stored as a number while the first screen is open, to be compared with
        // the same model after a value was added.
        firstRows = first->rowCount();
        form.btCancelClick();
    });
    EXPECT_EQ(first, shared);
    // A value added meanwhile shows up in the next screen, in sort-name order.
    root->SeriesList()->GetLookupItemByName("Aardvark Tales");
    Open(FullComic(), emEdit, [&](TfmComic& form) {
        QComboBox* series = form.mMainPage->cbSeries;
        EXPECT_EQ(series->model(), shared);
        // Exactly one more row shows that the shared model took up the new value without being
        // built again or filled twice.
        EXPECT_EQ(series->model()->rowCount(), firstRows + 1);
        EXPECT_EQ(series->itemText(0), "Aardvark Tales");
        // The check list has one row per genre, with no blank row added in front.
        EXPECT_EQ(form.mDetailsPage->clGenre->model()->rowCount(), root->GenreList()->Count());
        form.btCancelClick();
    });
}

TEST_F(ComicEditTest, LinksOpenOnlyWebAddressesAndExistingFiles)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath("scan.jpg");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty file is enough, because only its existence is needed for the link to open.
    file.close();
    TComic* comic = FullComic();
    // This link is stored as a web address although its scheme is not a web one, so the refusal
    // has to come from the address and not from the link's type.
    comic->Links().AddTypedURL("mail", "mailto:someone@example.org", kURLTypeURL);
    comic->Links().AddTypedURL("scan", existing, kURLTypeOther);
    comic->CovrPrice().SetCovrPriceId(1234);
    Open(comic, emEdit, [&](TfmComic& form) {
        // The two lists share out the links by type, and the steps below reach each row by its
        // index, so the counts must hold first.
        ASSERT_EQ(form.lvLinks->topLevelItemCount(), 2);
        ASSERT_EQ(form.lvMediaLinks->topLevelItemCount(), 2);
        form.lvLinks->setCurrentItem(form.lvLinks->topLevelItem(0));
        form.acViewLinkExecute();
        form.lvLinks->setCurrentItem(form.lvLinks->topLevelItem(1));
        form.acViewLinkExecute();
        form.lvMediaLinks->setCurrentItem(form.lvMediaLinks->topLevelItem(0));
        form.acViewMediaLinkExecute();
        form.lvMediaLinks->setCurrentItem(form.lvMediaLinks->topLevelItem(1));
        form.acViewMediaLinkExecute();
        form.CovrPriceClick();
        form.btCancelClick();
    });
    // Five requests lead to three openings: one web link, one media file and the price page. The
    // mail link and one of the two media links are dropped without reaching the opener.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(existing));
    EXPECT_TRUE(opened[2].scheme() == "https" || opened[2].scheme() == "http") << opened[2].toString().toStdString();
}

TEST_F(ComicEditTest, IconsComeFromTheThemeOrThePicturesBesideTheProgram)
{
    const QString folder = BuildDir();
    for (const char* name : {"cp-logo", "Icons/Edit/slabbed", "Icons/Edit/refresh-active", "Icons/Edit/refresh-inactive",
                             "Icons/Edit/capitalize", "Icons/Edit/sort-title", "Icons/Edit/webcam",
                             "Icons/Edit/add-tags"}) {
        for (int skin : {0, 1}) {
            const QString path = ComicAssetPath(name, skin, folder);
            SCOPED_TRACE(path.toStdString());
            // Skin 0 takes the "-dark" picture and skin 1 the "-light" one, so each name in the
            // list needs both files.
            EXPECT_TRUE(path.endsWith(skin == 0 ? "-dark.svg" : "-light.svg"));
            ASSERT_TRUE(QFile::exists(path));
            // Rendering the picture also catches a file that exists but cannot be read as an
            // image, which would leave a button blank.
            EXPECT_FALSE(QIcon(path).pixmap(16, 16).isNull());
        }
    }
    // Three cases follow: a theme name without a picture, an unknown theme name saved by its
    // picture, and neither. The last must give a null icon.
    EXPECT_FALSE(ComicThemeIcon("edit-clear-symbolic", QString(), folder).isNull());
    EXPECT_FALSE(ComicThemeIcon("no-such-icon-in-any-theme", "Icons/Edit/slabbed", folder).isNull());
    EXPECT_TRUE(ComicThemeIcon("no-such-icon-in-any-theme", "no-such-picture", folder).isNull());
}

TEST_F(ComicEditTest, ThePickListButtonManagesTheListLastFocused)
{
    std::vector<int> managed;
    DataItemFormServices().ManageList = [&managed](QWidget*, int fieldID) { managed.push_back(fieldID); };
    Open(FullComic(), emEdit, [&](TfmComic& form) {
        // Widgets gain the focus only in the active window, and the button goes by the last
        // focused field.
        form.activateWindow();
        form.mMainPage->cbPublisher->lineEdit()->setFocus();
        // The pending focus events are handled before the click, so the screen already knows which
        // field was entered. The click made in code does not move the focus.
        QApplication::processEvents();
        form.btLookupList->click();
        form.mMainPage->edTitle->setFocus();
        QApplication::processEvents();
        // Not a pick list: the manager opens on no list of its own (-1).
        form.btLookupList->click();
        form.btCancelClick();
    });
    DataItemFormServices().ManageList = nullptr;
    // The second entry proves that moving to a plain text field makes the screen forget the
    // publisher list.
    EXPECT_EQ(managed, (std::vector<int>{dfPublisher, -1}));
}
