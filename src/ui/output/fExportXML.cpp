/*
 * Lets the user pick a file and a set of items and writes them as XML. The settings are loaded
 * once at first show and saved when the dialog closes; the OK handler completes the name, asks
 * before overwriting, gathers the items in a temporary list and hands that to the XML writer.
 */
#include "ui/output/fExportXML.h"

#include "model/cRootItem.h"
#include "output/OutputTexts.h"
#include "output/cXmlProcess.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace OutputDialogs;

namespace {
const QString kSection = QStringLiteral("fmExportXML");
} // namespace

TfmExportXML::TfmExportXML(const TExportSource& source, QWidget* owner)
    : TExportToFileDialog(source,
                          FileDialog(true, QStringLiteral("Select XML filename"),
                                     QStringLiteral("XML files (*.xml)|*.xml|All files (*.*)|*.*"), QStringLiteral("xml")),
                          owner)
{
    setObjectName(QStringLiteral("fmExportXML"));
    setWindowTitle(QStringLiteral("Export to XML"));
    auto* layout = new QVBoxLayout(this);
    AddFileRow(layout);
    layout->addWidget(ItemsBox(this, QStringLiteral("Items to export")));
    AddButtons(layout, QStringLiteral("Export"), QStringLiteral("Export_to_PDA"));
    resize(460, 200);
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
}

bool TfmExportXML::OpenForm(const TExportSource& source, QWidget* owner)
{
    TfmExportXML form(source, owner);
    return form.exec() == QDialog::Accepted;
}

// The captions come first because they decide whether the selection can be chosen at all, before
// the stored choice is loaded. The title comes last, since it depends on the loaded choice.
void TfmExportXML::FirstShow()
{
    UpdateSelectionCaptions();
    LoadSettings();
    ShowItemsTitle();
}

void TfmExportXML::LoadSettings()
{
    RestorePlacement(this);
    edFileName->setText(ReadString(kSection, QStringLiteral("FileName"), QString()));
    LoadSelectionType(kSection);
}

void TfmExportXML::SaveSettings()
{
    SavePlacement(this);
    WriteString(kSection, QStringLiteral("FileName"), edFileName->text());
    SaveSelectionType(kSection);
}

void TfmExportXML::btOKClick()
{
    // The extension is added before the existence check, so the question concerns the name that is
    // really written: "list" becomes "list.xml" and that file is looked for.
    edFileNameExit();
    const QString fileName = edFileName->text();
    if (fileName.isEmpty())
        return;
    if (QFileInfo::exists(fileName) &&
        AskYesNo(FormatMessageTemplate(OutputText(QStringLiteral("strFileExistsOverwrite"),
                                                  QStringLiteral("File %s already exists, do you want to overwrite it?")),
                                       {QDir::toNativeSeparators(fileName)})) != mrYes)
        return;
    // This list lives only for the call, and the writer below borrows it by pointer. A custom list
    // from a derived dialog takes precedence over the radio buttons.
    TDataRefList items(nullptr, nullptr);
    if (TDataRefList* custom = GetCustomItemList())
        items.AddList(custom);
    else
        FillItemList(mSource, rbSelection->isChecked(), items);
    if (mSource.root) {
        TXmlProcess process(this, mSource.root);
        process.mList = &items;
        // The count fills the number placeholder first, then the path fills the text placeholder,
        // so 12 items read "12 Items exported to" and the path. Success alone brings the message.
        if (process.DoCreateXML(fileName))
            ShowInfoMessage(FormatMessageTemplate(
                FillNumbers(OutputText(QStringLiteral("strItemsExportedTo"), QStringLiteral("%d Items exported to \"%s\"")),
                            {items.Count()}),
                {QDir::toNativeSeparators(fileName)}));
    }
    accept();
}
