// The Options dialog: its pages and tree from the option rows, binding by
// name, opening on a page by key, storing on OK and not on Cancel, the
// capitalisation exceptions, the image sources and the currency list
// downloaded from the fake service.
#include "ui/tools/fOptions.h"

#include "comic/cComicRoot.h"
#include "global/dGlobal.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "online/OnlineFixtures.h"
#include "platform/registry/Registry.h"
#include "services/Capitals.h"
#include "services/SortTitle.h"
#include "services/DateUtils.h"
#include "services/ScannerFacade.h"
#include "services/WordListFile.h"
#include "ui/common/cAppSkins.h"
#include "services/cAsyncHTTPThread.h"
#include "storage/dBookBase.h"
#include "ui/online/fProxySettings.h"
#include "support/EventWait.h"
#include "support/FakeCurrencyList.h"
#include "support/ModalDialogs.h"
#include "support/QStringPrinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ik::test {
namespace {

// Runs the Options dialog against the global preferences and a fake online service. SetUp installs
// the currency route, creates the book base and the global module, and hooks the dialog's messages
// and its add/update opener so that tests can record them. Tests then build the dialog with Make
// or Show, or run it modally through OpenForm, reach controls by property name, and compare
// preferences after a cancel or a save. The hooks are static and outlive a test, so TearDown
// resets them, after the dialog is gone and before the module is.
class OptionsTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        currency = InstallCurrencyListRoute(fake);
        book = std::make_unique<TdmBookBase>();
        module = std::make_unique<TdmGlobal>(nullptr);
        // A refresh stamped as just done keeps the dialog from downloading the currency list. The
        // currency tests set the stamp back to force a download.
        ComicPrefs->SetLastCurrenciesRefresh(NowDateTime());
        TfmOptionsBase::InfoHook() = [this](const QString& text) { infos << text; };
        TfmOptions::AddUpdateSettingsOpener() = [this](QWidget*) { ++addUpdateOpened; };
    }
    void TearDown() override
    {
        dialog.reset();
        TfmOptionsBase::InfoHook() = nullptr;
        // The lister goes back to a callable that returns an empty list, not to null as the
        // message hook does.
        TfmOptionsBase::ImageSourceLister() = [] { return QStringList(); };
        TfmOptionsBase::SkinIconsFolder() = [] { return TAppSkins::IconsFolder(); };
        TfmOptions::AddUpdateSettingsOpener() = nullptr;
        module.reset();
        book.reset();
        OnlineTest::TearDown();
    }
    TfmOptions& Make()
    {
        std::unique_ptr<TfmOptionsBase> made = TfmOptions::CreateInstance(nullptr);
        // The new dialog is complete before reset destroys the previous one, so the two exist
        // together for a moment. A reference or control pointer taken from an earlier Make or Show
        // dangles afterwards.
        dialog.reset(static_cast<TfmOptions*>(made.release()));
        return *dialog;
    }
    TfmOptions& Show(const QString& key = QString(), const QString& sub = QString(), const QString& button = QString())
    {
        Make();
        // The target is given before show so that the dialog can open on it. Processing events
        // then lets work posted by show finish before the test looks at the page.
        dialog->SetTarget(key, sub, button);
        dialog->show();
        QApplication::processEvents();
        return *dialog;
    }
    QStringList CurrencyCodes() const
    {
        // Reads the module's list and not the combo, so it also works after the dialog has been
        // closed or destroyed.
        QStringList codes;
        for (int i = 0; i < module->CurrencyList()->Count(); ++i)
            codes << module->CurrencyList()->getItem(i)->mCurrencyCode;
        return codes;
    }
    // Gives null both when the property has no control and when the control is of another class,
    // so tests assert on the result where they depend on it.
    template <typename T> T* Control(const QString& property) { return dynamic_cast<T*>(dialog->ControlOf(property)); }

    std::shared_ptr<TFakeCurrencyList> currency;
    std::unique_ptr<TdmBookBase> book;
    std::unique_ptr<TdmGlobal> module;
    std::unique_ptr<TfmOptions> dialog;
    QStringList infos;
    int addUpdateOpened = 0;
};

QStringList TopLevel(const QTreeWidget& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tree.topLevelItem(i)->text(0);
    return texts;
}

// Gives the captions one level below the named category, or an empty list when no top-level item
// has that caption.
QStringList Children(const QTreeWidget& tree, const QString& top)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == top)
            for (int j = 0; j < tree.topLevelItem(i)->childCount(); ++j)
                texts << tree.topLevelItem(i)->child(j)->text(0);
    return texts;
}

// A strip of the look's icons: image i is 16 pixels wide with one pixel
// of its own colour in the middle; the rest is the transparent colour.
void WriteIconStrip(const QString& folder, const QString& base, int images)
{
    // Three images make a strip of 48 by 16 pixels. The mark of image 1 is at x = 1 * 16 + 8 = 24
    // with the colour (200, 10, 0), so the green part tells which image an icon was cut from.
    QImage strip(16 * images, 16, QImage::Format_RGB32);
    strip.fill(QColor(0x12, 0x12, 0x12));
    for (int i = 0; i < images; ++i)
        strip.setPixel(i * 16 + 8, 8, qRgb(200, 10 * i, 0));
    // A failed ASSERT leaves just this helper, not the calling test. The format is named
    // explicitly, so the file is written as PNG whatever extension the asset name has.
    ASSERT_TRUE(strip.save(TAppSkins::SkinAssetName(folder + base), "PNG"));
}

QRgb IconMark(const QIcon& icon)
{
    // Reads the pixel that WriteIconStrip marked. The mask drops the alpha byte, so the expected
    // colour has to be masked in the same way before comparing.
    return icon.pixmap(16, 16).toImage().pixel(8, 8) & 0xFFFFFF;
}

// The look's strips give each top-level category its icon in tree order
// and a button the glyph its row names; a row without an index, or a look
// without the strips, shows none.
TEST_F(OptionsTest, TheLooksStripsGiveTheTreeAndButtonsTheirIcons)
{
    QTemporaryDir icons;
    const QString folder = icons.path() + QStringLiteral("/");
    TfmOptionsBase::SkinIconsFolder() = [folder] { return folder; };
    // The folder is still empty here, which covers a look without strips. The dialog shown after
    // the strips are written is a new one and loads them afresh.
    Show();
    for (int i = 0; i < dialog->cxTreeListCategories->topLevelItemCount(); ++i)
        EXPECT_TRUE(dialog->cxTreeListCategories->topLevelItem(i)->icon(0).isNull()) << "no strips, no icons";

    WriteIconStrip(folder, QStringLiteral("Options-treeicons"), 13);
    WriteIconStrip(folder, QStringLiteral("Options-buttonicons"), 3);
    Show();
    const QTreeWidget& tree = *dialog->cxTreeListCategories;
    ASSERT_EQ(tree.topLevelItemCount(), 12);
    // Category i has to carry image i: the first shows (200, 0, 0), the twelfth (200, 110, 0). The
    // thirteenth image in the strip stays unused by the tree.
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        EXPECT_EQ(IconMark(tree.topLevelItem(i)->icon(0)), qRgb(200, 10 * i, 0) & 0xFFFFFF) << i;
    // Sub pages get no icon, even though the strip has an image to spare.
    EXPECT_TRUE(tree.topLevelItem(0)->child(0)->icon(0).isNull());
    // "WebCamTest" names glyph 1; "RegenerateIndex" names none (-1).
    auto* webcam = qobject_cast<QPushButton*>(dialog->ControlOf("WebCamTest_button"));
    ASSERT_NE(webcam, nullptr);
    EXPECT_EQ(IconMark(webcam->icon()), qRgb(200, 10, 0) & 0xFFFFFF);
    auto* regenerate = qobject_cast<QPushButton*>(dialog->ControlOf("RegenerateIndex_button"));
    ASSERT_NE(regenerate, nullptr);
    EXPECT_TRUE(regenerate->icon().isNull());
}

// The rows make the tree in page order, rows of the same texts share a
// page, and each control sits on its page named after its property.
TEST_F(OptionsTest, RowsMakeTheCategoryTreeAndSharedPages)
{
    Make();
    EXPECT_EQ(dialog->Rows().size(), 74u);
    // The comparison covers order as well as content, so moving a category in the rows breaks it.
    EXPECT_EQ(TopLevel(*dialog->cxTreeListCategories),
              (QStringList{"Behaviour", "Customization", "Add / Update Automatically", "Cloud Sync", "Sorting",
                           "Check for Update", "Barcode Scanning", "Folders", "Backup", "Image Scanning",
                           "Loan Management", "Advanced"}));
    EXPECT_EQ(Children(*dialog->cxTreeListCategories, "Behaviour"),
              (QStringList{"User Defined Fields", "Search Images", "Automation"}));
    EXPECT_EQ(Children(*dialog->cxTreeListCategories, "Sorting"),
              (QStringList{"Articles", "Auto Capitalization", "Index Field"}));
    // The two spellings of the barcode page's key share one page.
    EXPECT_EQ(dialog->ControlOf("BarcodeSound")->parentWidget(), dialog->ControlOf("DetectWebCam")->parentWidget());
    // The comic row of page 12 joins the user-defined-fields page (11).
    QWidget* listWarning = dialog->ControlOf("ShowUDFListTypeWarning");
    ASSERT_NE(listWarning, nullptr);
    EXPECT_EQ(listWarning->objectName(), "ShowUDFListTypeWarning");
    EXPECT_EQ(listWarning->window(), dialog.get());
    EXPECT_TRUE(dialog->ControlOf("ShowUDFFieldTypeWarning")->parentWidget() == listWarning->parentWidget());
    // The comic row without a group caption joins the base row's box.
    auto* box = qobject_cast<QGroupBox*>(dialog->ControlOf("ShowSeriesSortNamesInTree")->parentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "displaygr");
    EXPECT_EQ(box, dialog->ControlOf("ShowPersonLookupSortNames")->parentWidget());
    // Buttons are named by the part before "_".
    EXPECT_EQ(dialog->ControlOf("AddUpdate_button")->objectName(), "AddUpdate");
    // The helper buttons beside a control are named by a prefix and the full property name, so
    // they can be found without a row of their own.
    EXPECT_NE(dialog->findChild<QPushButton*>("browse_ImageBaseFolder"), nullptr);
    EXPECT_NE(dialog->findChild<QPushButton*>("reset_UserFontName"), nullptr);
}

TEST(OptionBindingsTest, NamesMatchInAnyCaseAndUnknownNamesAreIgnored)
{
    // No dialog is needed here: the scope supplies the global preferences, and the bindings work
    // on them directly.
    GlobalPrefsScope prefs;
    TOptionBindings bindings;
    AddBaseOptionBindings(bindings);
    struct TCase {
        const char* name;
        QVariant value;
    };
    // The cases run in order and share settings. ConfirmItemRemoval is first set to false and
    // then, through its lower-case spelling, to true, so the later check for true shows that both
    // spellings reach one setting.
    for (const TCase& c : {TCase{"ConfirmItemRemoval", false}, TCase{"confirmitemremoval", true},
                           TCase{"MULTITHREADEDTHUMBNAILVIEWER", true}, TCase{"backupNrDays", 12},
                           TCase{"userfilesfolder", QDir::tempPath() + "/mine/"}}) {
        bindings.Set(c.name, c.value);
        EXPECT_EQ(bindings.Get(c.name), c.value) << c.name;
        EXPECT_EQ(bindings.Get(QString::fromLatin1(c.name).toUpper()), c.value) << c.name;
    }
    EXPECT_TRUE(Prefs->ConfirmItemRemoval());
    EXPECT_EQ(Prefs->BackupNrDays(), 12);
    // Rows for buttons and labels have no setting behind them, so their names are as unknown to
    // the bindings as a made-up or empty one. Get answers with an invalid QVariant.
    for (const char* unknown : {"RegenerateIndex_button", "CheckForUpdate_label", "NoSuchSetting", ""}) {
        EXPECT_FALSE(bindings.Has(unknown)) << unknown;
        EXPECT_FALSE(bindings.Get(unknown).isValid()) << unknown;
        bindings.Set(unknown, 5); // nothing happens
    }
    // Type names, unlike property names, have to match in case; anything else becomes otUnknown.
    EXPECT_EQ(OptionTypeFromName("otCheckBox"), otCheckBox);
    EXPECT_EQ(OptionTypeFromName("otcheckbox"), otUnknown);
    EXPECT_EQ(OptionTypeFromName("otSomething"), otUnknown);
}

// Opening by key (and sub level) shows that page; special keys in any case.
TEST_F(OptionsTest, OpensOnThePageOfTheKeyAndSubLevel)
{
    struct TCase {
        const char* key;
        const char* sub;
        int page;
    };
    // The sub level picks a page below the key: "behaviour" with "strSearchImages" gives 12,
    // without it the category's first page, 10. An unknown key such as "nosuchpage" also ends on
    // 10 and not on an empty dialog.
    for (const TCase& c : {TCase{"behaviour", "strSearchImages", 12}, TCase{"behaviour", "", 10},
                           TCase{"AutoCap", "", 27}, TCase{"autocap", "", 27}, TCase{"ARTICLES", "", 26},
                           TCase{"imageScanning", "", 80}, TCase{"addUpdate", "", 21}, TCase{"sorting", "strIndexField", 40},
                           TCase{"nosuchpage", "", 10}, TCase{"Behaviour", "", 10}}) {
        Show(c.key, c.sub);
        ASSERT_NE(dialog->CurrentFrame(), nullptr) << c.key;
        EXPECT_EQ(dialog->CurrentFrame()->number, c.page) << c.key << " " << c.sub;
        // The frame record and the visible page of the stack have to agree, as a wrong page could
        // otherwise hide behind a right number.
        EXPECT_EQ(dialog->pnOptions->currentWidget(), dialog->CurrentFrame()->panel) << c.key;
        dialog->reject();
    }
}

TEST_F(OptionsTest, KeyboardMovesThroughTheCategories)
{
    Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->activateWindow();
    // The tree needs the focus in an active window, so the test waits for the window to be exposed
    // before it sends keys.
    dialog->cxTreeListCategories->setFocus();
    ASSERT_EQ(dialog->CurrentFrame()->number, 10);
    QTest::keyClick(dialog->cxTreeListCategories, Qt::Key_Down);
    // Down enters the first child, User Defined Fields, so the tree is already expanded when the
    // dialog opens.
    EXPECT_EQ(dialog->CurrentFrame()->number, 11);
    QTest::keyClick(dialog->cxTreeListCategories, Qt::Key_End);
    EXPECT_EQ(dialog->CurrentFrame()->caption, "Advanced");
}

TEST_F(OptionsTest, OpeningWithAButtonNamePressesIt)
{
    Show("addUpdate", QString(), "AddUpdate");
    // The press may come after Show has returned, so the test waits for the counter and does not
    // read it at once.
    EXPECT_TRUE(WaitFor([this] { return addUpdateOpened == 1; }));
    EXPECT_EQ(dialog->CurrentFrame()->number, 21);
    dialog->reject();
    // A name that is no push button presses nothing.
    Show("checkForUpdate", QString(), "CheckForUpdate");
    // There is no event to wait for when nothing should happen, so a short fixed wait gives a
    // wrong press time to show up. The counter keeps its 1 from the first part.
    QTest::qWait(20);
    EXPECT_EQ(addUpdateOpened, 1);
}

// OK stores every control through its property; Cancel stores nothing.
TEST_F(OptionsTest, OkStoresTheControlsAndCancelDoesNot)
{
    Prefs->SetConfirmItemRemoval(true);
    // The four radio buttons stand for day counts: 30 is the third (index 2), 7 the second (index
    // 1), and -1 the fourth (index 3).
    Prefs->SetNrDaysBetweenupdateChecks(30);
    Prefs->SetBackupNrDays(3);
    ComicPrefs->SetIssueDisplay(idNormal);
    ASSERT_GT(module->CurrencyList()->Count(), 2);
    // The third currency is chosen so that a dialog falling back to the first one would be noticed
    // when the stored code is compared after saving.
    ComicPrefs->SetLocalCurrency(module->CurrencyList()->getItem(2)->mCurrencyCode);
    const QString currencyBefore = ComicPrefs->LocalCurrency();
    Make();
    auto* updates = Control<QGroupBox>("NrDaysBetweenupdateChecksIdx");
    ASSERT_NE(updates, nullptr);
    EXPECT_EQ(updates->findChildren<QRadioButton*>().size(), 4);
    EXPECT_TRUE(updates->findChildren<QRadioButton*>()[2]->isChecked());
    Control<QCheckBox>("ConfirmItemRemoval")->setChecked(false);
    updates->findChildren<QRadioButton*>()[3]->click();
    Control<QSpinBox>("BackupNrDays")->setValue(9);
    Control<QGroupBox>("IssueDisplayInt")->findChildren<QRadioButton*>()[2]->click();
    // The same controls are changed here as in the saving part below, so the two outcomes differ
    // by how the dialog ends.
    dialog->reject();
    EXPECT_TRUE(Prefs->ConfirmItemRemoval());
    EXPECT_EQ(Prefs->NrDaysBetweenupdateChecks(), 30);

    Prefs->SetAfterEditStayInFolder(false);
    // A fresh dialog loads its controls from the preferences again; the cancelled one still held
    // the changed values.
    Make();
    // Two rows of one property make one group of two items; its index is stored.
    auto* afterEdit = Control<QGroupBox>("AfterEditStayInFolderInt");
    ASSERT_EQ(afterEdit->findChildren<QRadioButton*>().size(), 2);
    afterEdit->findChildren<QRadioButton*>()[1]->click();
    Control<QCheckBox>("ConfirmItemRemoval")->setChecked(false);
    Control<QGroupBox>("NrDaysBetweenupdateChecksIdx")->findChildren<QRadioButton*>()[3]->click();
    Control<QSpinBox>("BackupNrDays")->setValue(9);
    Control<QGroupBox>("IssueDisplayInt")->findChildren<QRadioButton*>()[2]->click();
    // SaveOptions is called directly, which stores the controls without a modal dialog or a click
    // on OK.
    dialog->SaveOptions();
    EXPECT_FALSE(Prefs->ConfirmItemRemoval());
    EXPECT_EQ(Prefs->NrDaysBetweenupdateChecks(), -1);
    EXPECT_EQ(Prefs->BackupNrDays(), 9);
    EXPECT_EQ(ComicPrefs->LocalCurrency(), currencyBefore) << "an untouched currency stays";
    EXPECT_EQ(ComicPrefs->IssueDisplay(), idDash);
    EXPECT_TRUE(Prefs->AfterEditStayInFolder());

    Make();
    // The stored -1 has to map back to the fourth button, which checks the index conversion in the
    // loading direction too.
    EXPECT_TRUE(Control<QGroupBox>("NrDaysBetweenupdateChecksIdx")->findChildren<QRadioButton*>()[3]->isChecked());
    Control<QGroupBox>("NrDaysBetweenupdateChecksIdx")->findChildren<QRadioButton*>()[1]->click();
    dialog->SaveOptions();
    EXPECT_EQ(Prefs->NrDaysBetweenupdateChecks(), 7);
}

// A dialog of two combo rows on one property.
class TComboOptions : public TfmOptions {
public:
    static std::unique_ptr<TComboOptions> Make()
    {
        // The constructor is protected, so make_unique cannot be used. FormCreate runs after
        // construction because a virtual call made from the base constructor would not reach the
        // InitOptionRows override below.
        std::unique_ptr<TComboOptions> dialog(new TComboOptions);
        dialog->FormCreate();
        return dialog;
    }

protected:
    TComboOptions() : TfmOptions(nullptr) {}
    void InitOptionRows() override
    {
        // Both rows name the same property, so they become one combo with the items "first" and
        // "second".
        metadata = MakeOptionRows({{"5", "test", "DefaultLoanPeriod", "otComboBox", "", "strTest", "", "-1", "", "",
                                    "5", "", "", "", "first"},
                                   {"5", "test", "DefaultLoanPeriod", "otComboBox", "", "strTest", "", "-1", "", "",
                                    "6", "", "", "", "second"}});
    }
};

TEST_F(OptionsTest, AComboShowsAStoredIndexOnlyWhenItHasThatItem)
{
    Prefs->SetDefaultLoanPeriod(1);
    auto combo = TComboOptions::Make();
    auto* box = qobject_cast<QComboBox*>(combo->ControlOf("DefaultLoanPeriod"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentIndex(), 1);

    // The combo has indexes 0 and 1, so a stored 14 selects nothing. It is not clamped to the last
    // item, and the text stays empty.
    Prefs->SetDefaultLoanPeriod(14);
    combo = TComboOptions::Make();
    box = qobject_cast<QComboBox*>(combo->ControlOf("DefaultLoanPeriod"));
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->currentText(), QString());
}

// Exception edits act at once: Cancel does not bring a removed one back.
TEST_F(OptionsTest, CancelKeepsARemovedCapitalisationException)
{
    // A leading "*" marks an exception that is switched off. The list shows it without the star
    // and with its box unchecked.
    TCapitals::Phrases().Lines() = QStringList{"of", "*McDonald", "the"};
    bool removed = false;
    // The handler has to be registered before OpenForm, which does not return until the dialog has
    // closed.
    WhenModal<TfmOptions>([&](TfmOptions* form) {
        EXPECT_EQ(form->CurrentFrame()->number, 27);
        ASSERT_EQ(form->lvCapList->count(), 3);
        EXPECT_EQ(form->lvCapList->item(1)->text(), "McDonald");
        EXPECT_EQ(form->lvCapList->item(1)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(form->cmdRemove->isEnabled());
        // Remove becomes usable once a row is current. After the removal row 1 stays current, and
        // "the" has moved up into it.
        form->lvCapList->setCurrentRow(1);
        EXPECT_TRUE(form->cmdRemove->isEnabled());
        QTest::mouseClick(form->cmdRemove, Qt::LeftButton);
        EXPECT_EQ(form->lvCapList->currentRow(), 1);
        EXPECT_EQ(form->lvCapList->currentItem()->text(), "the");
        // Unchecking stores the entry with "*".
        form->lvCapList->item(0)->setCheckState(Qt::Unchecked);
        removed = true;
        QTest::mouseClick(form->btCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(TfmOptions::OpenForm(nullptr, "autocap"));
    EXPECT_TRUE(removed);
    // Both edits survived the Cancel: "of" was unchecked and is kept as "*of", and "McDonald" is
    // gone.
    EXPECT_EQ(TCapitals::Phrases().Lines(), (QStringList{"*of", "the"}));
}

TEST_F(OptionsTest, TheFixedPagesStoreArticlesAndCapitalisationOnOk)
{
    // Starting from method 1 makes the choice of the fifth button, stored as index 4, a real
    // change.
    Prefs->SetCapitalizationMethod(1);
    WhenModal<TfmOptions>([&](TfmOptions* form) {
        EXPECT_EQ(form->CurrentFrame()->number, 26);
        // Each line of the text becomes one article, in the order typed.
        form->meTitleSort->setPlainText("The\nA\nDer");
        form->rgCapMethod->findChildren<QRadioButton*>()[4]->click();
        form->ckAutoApplyCapOnExit->setChecked(true);
        QTest::mouseClick(form->btOk, Qt::LeftButton);
    });
    EXPECT_TRUE(TfmOptions::OpenForm(nullptr, "Articles"));
    EXPECT_EQ(TSortTitle::Articles().Lines(), (QStringList{"The", "A", "Der"}));
    EXPECT_EQ(Prefs->CapitalizationMethod(), 4);
    EXPECT_TRUE(Prefs->AutoApplyCapOnExit());
}

// OK writes the settings file at once: what a killed program leaves on disk
// (read by a store of its own, never the running one) holds the options.
TEST_F(OptionsTest, OkWritesTheSettingsFileBeforeTheProgramEnds)
{
    Prefs->SetBackupNrDays(3);
    WhenModal<TfmOptions>([&](TfmOptions* form) {
        auto* days = dynamic_cast<QSpinBox*>(form->ControlOf(QStringLiteral("BackupNrDays")));
        ASSERT_NE(days, nullptr);
        days->setValue(11);
        QTest::mouseClick(form->btOk, Qt::LeftButton);
    });
    EXPECT_TRUE(TfmOptions::OpenForm(nullptr, QString()));
    const QString file = Prefs->Ini().Hive().FileName();
    ASSERT_FALSE(file.isEmpty());
    // A second hive reads the file itself, so it sees 11 just when OK has written it out. The
    // running store would answer from memory. The default of -1 tells a missing value from an old
    // 3.
    TRegistryHive onDisk(file);
    const TRegistryIniFile ini(Prefs->RegistryRoot(), onDisk);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("BackupDays"), -1), 11);
}

// A stored image source shows alone and disabled until Refresh lists the
// SANE devices and selects it; a name SANE cannot give is forgotten.
TEST_F(OptionsTest, ImageSourcesComeFromTheRefresh)
{
    TfmOptionsBase::ImageSourceLister() = [] { return QStringList{"test:0", "epson2:libusb:001:004", "test:1"}; };
    Prefs->SetImageScannerSource("epson2:libusb:001:004");
    Show("imageScanning");
    auto* combo = Control<QComboBox>("ImageScannerIndex");
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEnabled());
    ASSERT_EQ(combo->count(), 1);
    // The entry may carry more text after the device name, so the test compares the beginning.
    EXPECT_TRUE(combo->itemText(0).startsWith("epson2:libusb:001:004"));
    QTest::mouseClick(static_cast<QPushButton*>(dialog->ControlOf("RefreshImageScanner_button")), Qt::LeftButton);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->count(), 3);
    // The stored source is the second of the three listed devices, so Refresh has to find it by
    // name and select index 1.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos.value(0).contains('3')) << infos.value(0).toStdString();
    combo->setCurrentIndex(2);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test
    // emits it. The source is stored at that moment, before OK, and so the reject below does not
    // undo it.
    emit combo->activated(2);
    EXPECT_EQ(Prefs->ImageScannerSource(), "test:1");
    dialog->reject();

    Prefs->SetImageScannerSource("garbage");
    Show("imageScanning");
    // Opening the page is enough to clear an impossible name; no refresh or save is needed.
    EXPECT_EQ(Prefs->ImageScannerSource(), QString());
    EXPECT_EQ(Control<QComboBox>("ImageScannerIndex")->count(), 0);
}

// A changed pick-list image folder moves an image path only when its file
// is in the new folder; template image paths always move.
TEST_F(OptionsTest, ChangingThePickListImageFolderRelocatesTheImages)
{
    TComicRoot root;
    SetCurrentRoot(&root);
    TLookupList* list = nullptr;
    TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
    // Takes the first entry that has a list, since the test needs some pick list and not a
    // particular one.
    for (int i = 0; i < infos.Count() && !list; ++i)
        list = infos.getItem(i)->List();
    ASSERT_NE(list, nullptr);
    TLookupItem* there = list->AddItemByName("There", false);
    TLookupItem* missing = list->AddItemByName("Missing", false);
    const QString oldFolder = folder.path() + "/oldlookups/";
    const QString newFolder = folder.path() + "/lookups/";
    // Empty files are enough, as just their existence counts. There is deliberately no missing.jpg
    // in the new folder, so that item has to keep its old path.
    for (const QString& path : {oldFolder + "template.png", newFolder + "there.jpg", newFolder + "template.png"}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A Windows path with backslashes: the file name there.jpg has to be split off on whatever
    // platform the test runs.
    there->SetImagePath("C:\\old\\there.jpg");
    missing->SetImagePath("/old/missing.jpg");
    // The model keeps a template image only while its file exists.
    missing->SetTemplateImagePath(oldFolder + "template.png");
    ASSERT_EQ(missing->TemplateImagePath(), oldFolder + "template.png");
    Prefs->SetLookupItemImagesFolder(oldFolder);

    Make();
    // The folder is typed without its closing slash, yet the moved paths must come out as
    // "/lookups/there.jpg" and not run together.
    Control<QLineEdit>("LookupItemImagesFolder")->setText(folder.path() + "/lookups");
    dialog->SaveOptions();
    EXPECT_EQ(there->ImagePath(), newFolder + "there.jpg");
    EXPECT_EQ(missing->ImagePath(), "/old/missing.jpg");
    EXPECT_EQ(missing->TemplateImagePath(), newFolder + "template.png");
    // The root is a local object, so the dialog is destroyed and the global pointer cleared before
    // it goes out of scope.
    dialog.reset();
    SetCurrentRoot(nullptr);
}

// The scanners: test mode while the dialog is open, the webcam connected by
// its test button and disconnected when the dialog closes.
class TRecordingScanner : public TKeyboardWedgeScanner {
public:
    // Connecting and disconnecting are just recorded and not passed on to the base class, so no
    // device is touched.
    void ConnectScanner(int type) override { calls << QString("connect %1").arg(type); }
    void DisconnectScanner(int type) override { calls << QString("disconnect %1").arg(type); }
    void SetTestMode(bool on) override
    {
        calls << QString("test %1").arg(on);
        // The base call is needed: it does the real switching of the mode, and the test relies on
        // the barcodes being cleared by it.
        TKeyboardWedgeScanner::SetTestMode(on);
    }
    QStringList calls;
};

TEST_F(OptionsTest, TheWebcamTestRunsInTheScannersTestMode)
{
    TRecordingScanner scanner;
    scanner.Barcodes() << "012345";
    // The scanner has to be in place before Show, because the dialog switches test mode on when it
    // opens. It is a local object, so the pointer is cleared again before the test ends.
    SetGlobalScannerFacade(&scanner);
    Show("barcodeScanning");
    QTest::mouseClick(static_cast<QPushButton*>(dialog->ControlOf("WebCamTest_button")), Qt::LeftButton);
    dialog->reject();
    SetGlobalScannerFacade(nullptr);
    // The list fixes the order as well: test mode on at opening, the webcam connected by the
    // click, then at closing test mode off before the webcam is disconnected.
    EXPECT_EQ(scanner.calls, (QStringList{"test 1", QString("connect %1").arg(stWebcam), "test 0",
                                          QString("disconnect %1").arg(stWebcam)}));
    EXPECT_TRUE(scanner.Barcodes().isEmpty()) << "leaving test mode clears the scanned barcodes";
}

// Both proxy buttons open the proxy dialog on the settings' proxy.
TEST_F(OptionsTest, TheProxyButtonsOpenTheProxyDialog)
{
    for (const char* page : {"checkForUpdate", "addUpdate"}) {
        Show(page);
        int opened = 0;
        // The click below does not return until the proxy dialog closes, so the handler that
        // rejects it has to be waiting beforehand. The counter shows that the dialog did open.
        WhenModal<TfmProxySettings>([&opened](TfmProxySettings* proxy) {
            ++opened;
            proxy->reject();
        });
        const char* button = QString(page) == "addUpdate" ? "AddUpdateProxyButton_button" : "UpdateCheckProxy_button";
        QTest::mouseClick(static_cast<QPushButton*>(dialog->ControlOf(button)), Qt::LeftButton);
        EXPECT_EQ(opened, 1) << page;
        dialog->reject();
    }
}

// Check Connection asks the service and shows its answer; the button is
// usable again afterwards.
TEST_F(OptionsTest, CheckConnectionShowsTheServicesAnswer)
{
    fake.ServeGet("/checkconnection.php", [](const httplib::Request&) {
        FakeOnlineServices::TGetReply reply;
        reply.body = "Connection OK";
        reply.contentType = "text/plain";
        return reply;
    });
    Show("advanced");
    auto* button = static_cast<QPushButton*>(dialog->ControlOf("CheckConnection_button"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The message is there as soon as the click returns, so the test needs no waiting. The text
    // shown is the module's translated string and not the reply's body.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0], module->siLangShared.GetText("strConnectionOK"));
    EXPECT_TRUE(button->isEnabled());
}

// --- Currency ---

TEST_F(OptionsTest, TwoOpeningsInADayDownloadTheCurrencyListOnce)
{
    // The stamp counts in days, so this is a refresh two days ago, old enough for a download to
    // start on opening.
    ComicPrefs->SetLastCurrenciesRefresh(NowDateTime() - 2.0);
    Show("customization");
    ASSERT_NE(dialog->CurrencyThread(), nullptr);
    ASSERT_TRUE(WaitFor([this] { return CurrencyCodes() == QStringList{"NZD", "EUR", "JPY"}; }));
    auto* combo = Control<QComboBox>("LocalCurrencyIdx");
    EXPECT_EQ(combo->count(), 3);
    // The two UTF-8 bytes have to arrive as one character, which would fail if the reply were read
    // in another encoding.
    EXPECT_EQ(module->CurrencyList()->getItem(2)->mCurrencySymbol, QString::fromUtf8("\xC2\xA5"));
    // A difference of 0.01 day is about 14 minutes, so the stamp must have been renewed by this
    // download.
    EXPECT_LT(NowDateTime() - ComicPrefs->LastCurrenciesRefresh(), 0.01);
    dialog->reject();
    Show("customization");
    // The renewed stamp stops the second opening from starting a thread, and the combo is filled
    // from the list kept in the module.
    EXPECT_EQ(dialog->CurrencyThread(), nullptr);
    EXPECT_EQ(Control<QComboBox>("LocalCurrencyIdx")->count(), 3);
    dialog->reject();
    EXPECT_EQ(fake.Hits(kCurrencyListPath), 1);
}

TEST_F(OptionsTest, RepliesWithoutCurrenciesChangeNothing)
{
    const QStringList before = CurrencyCodes();
    ASSERT_FALSE(before.isEmpty());
    for (TCurrencyReply reply : {TCurrencyReply::NoCurrency, TCurrencyReply::Malformed, TCurrencyReply::Drop}) {
        currency->reply = reply;
        ComicPrefs->SetLastCurrenciesRefresh(NowDateTime() - 3.0);
        // Read back from the preferences and not computed, so that the exact comparison of doubles
        // below is fair.
        const double refreshed = ComicPrefs->LastCurrenciesRefresh();
        Show("customization");
        ASSERT_NE(dialog->CurrencyThread(), nullptr);
        ASSERT_TRUE(WaitFor([this] { return dialog->CurrencyThread()->isFinished(); }, 20000));
        // Handles what the thread may have queued for the main thread when it finished; a wrong
        // change to the list would otherwise come after the checks.
        QApplication::processEvents();
        EXPECT_EQ(CurrencyCodes(), before) << int(reply);
        // An unchanged stamp means the next opening tries the download again, where a renewed one
        // would hold it back.
        EXPECT_EQ(ComicPrefs->LastCurrenciesRefresh(), refreshed) << int(reply);
        dialog->reject();
    }
}

TEST_F(OptionsTest, AnEmptySymbolBecomesTheCode)
{
    currency->reply = TCurrencyReply::EmptySymbol;
    // Zero lies far in the past for a day count, so the list is due for a refresh.
    ComicPrefs->SetLastCurrenciesRefresh(0);
    Show("customization");
    ASSERT_TRUE(WaitFor([this] { return CurrencyCodes() == QStringList{"KRW", "EUR"}; }));
    EXPECT_EQ(module->CurrencyList()->getItem(0)->mCurrencySymbol, "KRW");
    // Cancel keeps the new list.
    dialog->reject();
    EXPECT_EQ(CurrencyCodes(), (QStringList{"KRW", "EUR"}));
}

TEST_F(OptionsTest, ClosingDuringASlowDownloadDropsItsReply)
{
    currency->reply = TCurrencyReply::Slow;
    currency->slowMs = 2500;
    ComicPrefs->SetLastCurrenciesRefresh(0);
    const QStringList before = CurrencyCodes();
    Show("customization");
    // Waits until the request has reached the service, so that the dialog closes within the 2.5
    // seconds before the reply is sent.
    ASSERT_TRUE(WaitFor([this] { return fake.Hits(kCurrencyListPath) == 1; }));
    dialog->reject();
    // The thread has to be finished when reject returns, so it cannot go on to use a dialog that
    // is destroyed on the next line.
    EXPECT_TRUE(dialog->CurrencyThread()->isFinished());
    dialog.reset();
    // Gives a reply that was still queued the chance to arrive before the list is compared.
    QTest::qWait(50);
    EXPECT_EQ(CurrencyCodes(), before);
}

TEST_F(OptionsTest, AnUnknownStoredCurrencyFallsBackToTheFirst)
{
    TComicRoot root;
    SetCurrentRoot(&root);
    ComicPrefs->SetLocalCurrency("QQQ");
    Make();
    dialog->show();
    dialog->SelectTreeForFrameKey("customization", QString());
    auto* combo = Control<QComboBox>("LocalCurrencyIdx");
    ASSERT_GT(combo->count(), 1);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Saving without touching the combo writes the fallback: the first currency replaces "QQQ",
    // and since the code differs from the stored one the collection is flagged.
    dialog->SaveOptions();
    const TCurrency* first = module->CurrencyList()->getItem(0);
    EXPECT_EQ(ComicPrefs->LocalCurrency(), first->mCurrencyCode);
    EXPECT_TRUE(root.CurrencyChanged());

    // The same currency again changes nothing; another one flags it.
    root.SetCurrencyChanged(false);
    Make();
    dialog->show();
    dialog->SelectTreeForFrameKey("customization", QString());
    dialog->SaveOptions();
    EXPECT_FALSE(root.CurrencyChanged());
    Make();
    dialog->show();
    dialog->SelectTreeForFrameKey("customization", QString());
    Control<QComboBox>("LocalCurrencyIdx")->setCurrentIndex(1);
    dialog->SaveOptions();
    EXPECT_TRUE(root.CurrencyChanged());
    EXPECT_EQ(ComicPrefs->LocalCurrency(), module->CurrencyList()->getItem(1)->mCurrencyCode);
    // The dialog goes before the global root is cleared, and both before the local root is
    // destroyed.
    dialog.reset();
    SetCurrentRoot(nullptr);
}

} // namespace
} // namespace ik::test
