// Windows follow the language: every named control is re-texted on a switch
// and gets its English back when English returns.
#include "services/cLangFile.h"
#include "services/dLocalisation.h"
#include "ui/common/cFormTranslator.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog with one control of each kind whose text the tests follow. The constructor gives the
// controls their English texts and object names, registers the text table with the shared language
// dispatcher and attaches the translator last. From then on the tests switch the language through
// dmLocalisation() and just read the texts back.
class TTestForm : public QDialog {
public:
    TTestForm()
    {
        setObjectName("fmTest");
        setWindowTitle("Test Window");
        auto* layout = new QVBoxLayout(this);
        laName = Add<QLabel>("laName", "Name:");
        laName->setToolTip("Your name");
        btnGo = Add<QPushButton>("btnGo", "&Go");
        gbOptions = new QGroupBox("Options", this);
        gbOptions->setObjectName("gbOptions");
        cbSort = new QComboBox(this);
        cbSort->setObjectName("cbSort");
        cbSort->addItems({"Title", "Year", "Issue"});
        tabs = new QTabWidget(this);
        tabs->setObjectName("tabs");
        tabs->addTab(new QWidget, "General");
        tabs->addTab(new QWidget, "Notes");
        edSearch = new QLineEdit(this);
        edSearch->setObjectName("edSearch");
        edSearch->setPlaceholderText("Search");
        cmdOpen = new QAction("&Open...", this);
        cmdOpen->setObjectName("cmdOpen");
        cmdOpen->setToolTip("Open a collection");
        // Left without an object name on purpose: no key in a language file can address it, so its
        // text must survive a switch unchanged.
        unnamed = new QLabel("Not translated", this);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        // cmdOpen is missing from this list because an action is not a widget and cannot go into
        // the layout. It still belongs to the form as its child.
        for (QWidget* w : std::initializer_list<QWidget*>{gbOptions, cbSort, tabs, edSearch, unnamed, buttons})
            layout->addWidget(w);
        // A text that belongs to no control. It is read back with GetText, which must answer in
        // the active language just as the controls do.
        siLang.AddText("strGreeting", "Hello");
        // Registers under the object name, so setObjectName must have run before. The name
        // "fmTest" is also the section name that LoadGerman uses, "[fmTest:2]".
        siLang.Register(objectName(), &dmLocalisation().siLangDisp);
        // Must stay last: a control made after Attach joins only through CollectDesignTexts. When
        // another language is already active, the form has to show it by the time this constructor
        // returns.
        translator.Attach(this);
    }

    // Makes a child control, names it and puts it in the layout. The QVBoxLayout must already be
    // set, since layout() is dereferenced here, and T needs a constructor taking a text and a
    // parent, as QLabel and QPushButton have.
    template <class T>
    T* Add(const char* name, const char* text)
    {
        auto* w = new T(QString::fromUtf8(text), this);
        w->setObjectName(QString::fromLatin1(name));
        layout()->addWidget(w);
        return w;
    }

    // Every text a user can read on the window, in one list.
    QStringList Texts() const
    {
        // The order is fixed, so a list taken before a switch can be compared as a whole with one
        // taken after it. btnGo and the other controls are dereferenced, so this must not be
        // called once one of them has been deleted.
        QStringList all{windowTitle(), laName->text(), laName->toolTip(), btnGo->text(), gbOptions->title(),
                        edSearch->placeholderText(), cmdOpen->text(), cmdOpen->toolTip(), unnamed->text()};
        for (int i = 0; i < cbSort->count(); ++i)
            all << cbSort->itemText(i);
        for (int i = 0; i < tabs->count(); ++i)
            all << tabs->tabText(i);
        for (QAbstractButton* b : buttons->buttons())
            all << b->text();
        return all;
    }

    TLangTable siLang;
    // Built from siLang, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    TFormTranslator translator{siLang};
    QLabel* laName;
    QPushButton* btnGo;
    QGroupBox* gbOptions;
    QComboBox* cbSort;
    QTabWidget* tabs;
    QLineEdit* edSearch;
    QAction* cmdOpen;
    QLabel* unnamed;
    QDialogButtonBox* buttons;
};

// Loads a language file with German as language 2. Keys have the form kind:control, and list
// entries are separated by a written \n. Some texts are left out so that the fallback can be
// tested: the third entry of cbSort, the second tab and the OK button.
void LoadGerman()
{
    // The literal is split after \xB6 because a hex escape takes in all hex digits that follow,
    // and the f of "ffnen" is one.
    dmLocalisation().siLangDisp.LoadAll(TLangFile::Parse("[Languages]\n2=Deutsch\n"
                                                         "[fmTest:2]\n"
                                                         "caption:fmTest=Testfenster\n"
                                                         "caption:laName=Name:\\n(de)\n"
                                                         "hint:laName=Ihr Name\n"
                                                         "caption:btnGo=&Los\n"
                                                         "caption:gbOptions=Optionen\n"
                                                         "items:cbSort=Titel\\nJahr\n"
                                                         "items:tabs=Allgemein\n"
                                                         "caption:edSearch=Suchen\n"
                                                         "caption:cmdOpen=\xC3\x96" "&ffnen...\n"
                                                         "hint:cmdOpen=Sammlung \xC3\xB6" "ffnen\n"
                                                         "strGreeting=Hallo\n"
                                                         "[Generic:2]\n"
                                                         "strDlgBtn_Cancel=Abbrechen\n"),
                                        QString());
}

// The form itself is not called between the switch and the checks, so each new text must have
// reached it through the dispatcher it registered with.
TEST(FormTranslator, SwitchRetextsEveryControlAndBackRestoresThem)
{
    LoadGerman();
    TTestForm form;
    // Taken while English is active. This list is the yardstick for the way back.
    const QStringList english = form.Texts();
    EXPECT_EQ(form.buttons->button(QDialogButtonBox::Cancel)->text(), "Cancel");

    dmLocalisation().siLangDisp.SetActiveLanguage(2);
    EXPECT_EQ(form.windowTitle(), "Testfenster");
    EXPECT_EQ(form.laName->text(), "Name:\n(de)") << "\\n in the file is a line break";
    EXPECT_EQ(form.laName->toolTip(), "Ihr Name");
    EXPECT_EQ(form.btnGo->text(), "&Los");
    EXPECT_EQ(form.gbOptions->title(), "Optionen");
    EXPECT_EQ(form.edSearch->placeholderText(), "Suchen");
    EXPECT_EQ(form.cmdOpen->text(), QString::fromUtf8("\xC3\x96" "&ffnen..."));
    EXPECT_EQ(form.cmdOpen->toolTip(), QString::fromUtf8("Sammlung \xC3\xB6" "ffnen"));
    EXPECT_EQ(form.cbSort->itemText(0), "Titel");
    EXPECT_EQ(form.cbSort->itemText(1), "Jahr");
    EXPECT_EQ(form.cbSort->itemText(2), "Issue") << "an item the translation lacks stays English";
    EXPECT_EQ(form.tabs->tabText(0), "Allgemein");
    EXPECT_EQ(form.tabs->tabText(1), "Notes");
    EXPECT_EQ(form.unnamed->text(), "Not translated");
    // The button has no entry under fmTest. Its text comes from strDlgBtn_Cancel in the Generic
    // section, while OK has no entry there and keeps its own text.
    EXPECT_EQ(form.buttons->button(QDialogButtonBox::Cancel)->text(), "Abbrechen");
    EXPECT_EQ(form.buttons->button(QDialogButtonBox::Ok)->text(), "OK");
    EXPECT_EQ(form.siLang.GetText("strGreeting"), "Hallo");

    // Language 1 is English. Comparing the whole list also catches the items that were never
    // translated, should the switch back have damaged them.
    dmLocalisation().siLangDisp.SetActiveLanguage(1);
    EXPECT_EQ(form.Texts(), english);
    EXPECT_EQ(form.siLang.GetText("strGreeting"), "Hello");
}

TEST(FormTranslator, WindowsOpenedLaterAndControlsAddedLaterFollowToo)
{
    LoadGerman();
    dmLocalisation().siLangDisp.SetActiveLanguage(2);
    TTestForm form;
    EXPECT_EQ(form.windowTitle(), "Testfenster") << "a window created in another language shows it at once";
    EXPECT_EQ(form.btnGo->text(), "&Los");

    // A control made after Attach joins with CollectDesignTexts.
    auto* late = new QLabel("Late", &form);
    // The name must be set before the texts are collected, as it is what ties the label to its
    // "laLate" entry.
    late->setObjectName("laLate");
    form.siLang.SetText(2, TLangSection::Captions, "laLate", QString::fromUtf8("Sp\xC3\xA4t"));
    // Collecting takes in "Late" as the English text. Translate is then called by hand because the
    // language is already 2 and no switch follows that would re-text the label.
    form.translator.CollectDesignTexts();
    form.translator.Translate();
    EXPECT_EQ(late->text(), QString::fromUtf8("Sp\xC3\xA4t"));

    // The older controls were showing German when the texts were collected a second time. Their
    // English must still come back, so collecting must not take a translated text for the
    // original.
    dmLocalisation().siLangDisp.SetActiveLanguage(1);
    EXPECT_EQ(late->text(), "Late");
    EXPECT_EQ(form.windowTitle(), "Test Window");
    EXPECT_EQ(form.btnGo->text(), "&Go");
}

TEST(FormTranslator, ControlsFreedBeforeASwitchAreSkipped)
{
    LoadGerman();
    TTestForm form;
    // Deleting the button also takes it off the form and the layout, but form.btnGo now dangles,
    // so this test must not call Texts(). The check of gbOptions shows that the switch gets past
    // the missing control.
    delete form.btnGo;
    dmLocalisation().siLangDisp.SetActiveLanguage(2);
    EXPECT_EQ(form.gbOptions->title(), "Optionen");
}

} // namespace
