/*
 * Asks for the file name, description and overwrite choice of a generated list template and
 * remembers them in the settings. The first show fills the fields from the settings, and
 * StoreValues tidies them and writes them back on each close. Save goes through btSaveClick, which
 * may refuse and keep the dialog open; otherwise it hands the values to the template list's
 * mGenerate and accepts. OpenForm then returns the new ".cti" name.
 */
#include "ui/common/fCreateXSLTemplate.h"

#include "model/cRootItem.h"
#include "model/cTemplate.h"
#include "platform/registry/Registry.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "services/dLocalisation.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmCreateXSLTemplate::TfmCreateXSLTemplate(int listType, const QString& templateType, QWidget* owner)
    : QDialog(owner), mListType(listType), mTemplateType(templateType)
{
    setObjectName(QStringLiteral("fmCreateXSLTemplate"));
    siLang.Register(QStringLiteral("fmCreateXSLTemplate"), &dmLocalisation().siLangDisp);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edFilename = new QLineEdit(QStringLiteral("print_item_mylist.xsl"), this);
    edFilename->setObjectName(QStringLiteral("edFilename"));
    edDescription = new QLineEdit(QStringLiteral("My Template"), this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    form->addRow(QStringLiteral("Template &Filename"), edFilename);
    form->addRow(QStringLiteral("Template &Description"), edDescription);
    layout->addLayout(form);
    ckOverwrite = new QCheckBox(QStringLiteral("Overwrite file if it already exists"), this);
    ckOverwrite->setObjectName(QStringLiteral("ckOverwrite"));
    layout->addWidget(ckOverwrite);
    auto* buttons = new QDialogButtonBox(this);
    btSave = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setDefault(true);
    btCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    // Save is not tied to accept() directly, because btSaveClick has to be able to keep the dialog
    // open when the file exists.
    connect(btSave, &QPushButton::clicked, this, &TfmCreateXSLTemplate::btSaveClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
    TAppFonts::SetFonts(this);
    mTranslator.Attach(this);
}

bool TfmCreateXSLTemplate::OpenForm(int listType, const QString& templateType, QString& newTemplateName,
                                    QWidget* owner)
{
    TfmCreateXSLTemplate dialog(listType, templateType, owner);
    const bool saved = dialog.exec() == QDialog::Accepted;
    newTemplateName = saved ? dialog.NewTemplateName() : QString();
    return saved;
}

// Looks the key up in the language table and falls back to the English text when the table gives
// an empty one.
QString TfmCreateXSLTemplate::Text(const QString& key, const QString& english) const
{
    const QString text = siLang.GetText(key);
    return text.isEmpty() ? english : text;
}

// Holds what is shared by all list types of one template type, here the overwrite choice.
QString TfmCreateXSLTemplate::TypeSection() const
{
    return QStringLiteral("TemplateGeneration\\%1").arg(mTemplateType);
}

// The list type's number is added to the template type, so each list type remembers a file name
// and description of its own: type "print" with list type 3 would give
// "TemplateGeneration\print3".
QString TfmCreateXSLTemplate::ListSection() const
{
    return QStringLiteral("TemplateGeneration\\%1%2").arg(mTemplateType).arg(mListType);
}

QString TfmCreateXSLTemplate::DefaultFilename() const
{
    TRootItem* root = CurrentRoot();
    // With no current root there is no list type name to ask for, and "item" takes its place.
    const QString listName = root ? root->getListTypeName(TListType(mListType)) : QStringLiteral("item");
    return MyListTemplateFilename(mTemplateType, listName);
}

void TfmCreateXSLTemplate::showEvent(QShowEvent* event)
{
    // Only the first show loads the settings; a later show of the same window keeps what the user
    // has typed.
    if (!mShown) {
        mShown = true;
        if (Prefs && !Prefs->RegistryRoot().isEmpty())
            TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
        // Without Prefs the fields keep the texts that the constructor gave them.
        if (Prefs) {
            TRegistryIniFile& ini = Prefs->Ini();
            edDescription->setText(ini.ReadString(ListSection(), QStringLiteral("Template Description"),
                                                  Text(QStringLiteral("IDS_4"), QStringLiteral("My Template"))));
            edFilename->setText(ini.ReadString(ListSection(), QStringLiteral("Template Filename"), DefaultFilename()));
            ckOverwrite->setChecked(ini.ReadBool(TypeSection(), QStringLiteral("Overwrite Existing Template"), false));
        }
        setWindowTitle(QStringLiteral("Save List Template ") +
                       (mTemplateType == kTemplateTypePrint ? Text(QStringLiteral("IDS_1"), QStringLiteral("for printing"))
                                                            : Text(QStringLiteral("IDS_2"), QStringLiteral("for exporting"))));
    }
    QDialog::showEvent(event);
}

// The corrected values go back into the fields as well as into the settings, so code that reads
// the fields afterwards sees the same name and description that were stored. An empty description
// becomes the default one.
void TfmCreateXSLTemplate::StoreValues()
{
    if (edDescription->text().isEmpty())
        edDescription->setText(Text(QStringLiteral("IDS_4"), QStringLiteral("My Template")));
    edFilename->setText(NormalisedTemplateFilename(edFilename->text(), DefaultFilename()));
    if (!Prefs)
        return;
    TRegistryIniFile& ini = Prefs->Ini();
    ini.WriteString(ListSection(), QStringLiteral("Template Description"), edDescription->text());
    ini.WriteString(ListSection(), QStringLiteral("Template Filename"), edFilename->text());
    ini.WriteBool(TypeSection(), QStringLiteral("Overwrite Existing Template"), ckOverwrite->isChecked());
}

void TfmCreateXSLTemplate::btSaveClick()
{
    // Has to come first: the test for an existing file and the values handed on below use the
    // normalised file name, not the raw entry.
    StoreValues();
    const QString folder = Prefs ? Prefs->UserTemplatesFolder() : QString();
    if (!ckOverwrite->isChecked() && SafeFileExists(folder + edFilename->text())) {
        ShowInfoMessage(Text(QStringLiteral("IDS_12"), QStringLiteral("Template %s already exists, please change the filename."))
                            .replace(QStringLiteral("%s"), edFilename->text()));
        edFilename->setFocus();
        // Returns before mGenerate is changed, so a refused name leaves the template list's values
        // as they were.
        return;
    }
    TTemplateList& list = TemplateList();
    list.mGenerate.filename = edFilename->text();
    list.mGenerate.description = edDescription->text();
    list.mGenerate.overwrite = ckOverwrite->isChecked();
    // Only the last extension is replaced: "print_item_mylist.xsl" gives "print_item_mylist.cti",
    // and "a.b.xsl" gives "a.b.cti".
    mNewTemplateName = QFileInfo(edFilename->text()).completeBaseName() + QStringLiteral(".cti");
    accept();
}

// Both accept() and reject() end here. After Save the values are stored a second time, by then
// already normalised. The placement is saved before QDialog::done hides the window.
void TfmCreateXSLTemplate::done(int result)
{
    // Every close keeps what was entered, also Cancel.
    StoreValues();
    if (Prefs && !Prefs->RegistryRoot().isEmpty())
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    QDialog::done(result);
}
