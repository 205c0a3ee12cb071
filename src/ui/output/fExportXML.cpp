#include "ui/output/fExportXML.h"

#include "model/cRootItem.h"
#include "output/OutputTexts.h"
#include "output/cXmlProcess.h"
#include "services/MessageDialogs.h"
#include "ui/common/DialogUtils.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace OutputDialogs;

namespace {
const QString kSection = QStringLiteral("fmExportXML");
}

TfmExportXML::TfmExportXML(const TExportSource& source, QWidget* owner) : QDialog(owner), mSource(source)
{
    setObjectName(QStringLiteral("fmExportXML"));
    setWindowTitle(QStringLiteral("Export to XML"));
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("&File:"), this));
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    fileRow->addWidget(edFileName, 1);
    btBrowse = new QPushButton(QStringLiteral("..."), this);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    fileRow->addWidget(btBrowse);
    layout->addLayout(fileRow);
    auto* group = new QGroupBox(QStringLiteral("Items to export"), this);
    group->setObjectName(QStringLiteral("grSelectionType"));
    auto* groupLayout = new QVBoxLayout(group);
    rbAll = new QRadioButton(group);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbSelection = new QRadioButton(group);
    rbSelection->setObjectName(QStringLiteral("rbSelection"));
    groupLayout->addWidget(rbAll);
    groupLayout->addWidget(rbSelection);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    AddHelp(this, buttons, QStringLiteral("Export_to_PDA"));
    layout->addWidget(buttons);
    resize(460, 200);
    connect(btBrowse, &QPushButton::clicked, this, [this] { btBrowseClick(); });
    connect(edFileName, &QLineEdit::editingFinished, this, [this] { edFileNameExit(); });
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfmExportXML::OpenForm(const TExportSource& source, QWidget* owner)
{
    TfmExportXML form(source, owner);
    return form.exec() == QDialog::Accepted;
}

void TfmExportXML::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mShown)
        return;
    mShown = true;
    UpdateSelectionCaptions();
    LoadSettings();
    const QString plural = mSource.root ? mSource.root->GetMainItemPlural() : QStringLiteral("Items");
    if (auto* group = findChild<QGroupBox*>(QStringLiteral("grSelectionType")))
        group->setTitle(QStringLiteral("%1 to export").arg(plural));
}

void TfmExportXML::done(int result)
{
    SaveSettings();
    QDialog::done(result);
}

void TfmExportXML::UpdateSelectionCaptions()
{
    OutputDialogs::UpdateSelectionCaptions(mSource, rbAll, rbSelection);
}

int TfmExportXML::GetSelectionType() const
{
    return rbSelection->isChecked() ? 1 : 0;
}

void TfmExportXML::LoadSettings()
{
    RestorePlacement(this);
    edFileName->setText(ReadString(kSection, QStringLiteral("FileName"), QString()));
    (ReadInteger(kSection, QStringLiteral("Selection Type"), 0) == 1 ? rbSelection : rbAll)->setChecked(true);
    FixSelectionChoice(mSource, rbAll, rbSelection);
}

void TfmExportXML::SaveSettings()
{
    SavePlacement(this);
    WriteString(kSection, QStringLiteral("FileName"), edFileName->text());
    WriteInteger(kSection, QStringLiteral("Selection Type"), GetSelectionType());
}

void TfmExportXML::btBrowseClick()
{
    TFileDialogData dialog;
    dialog.mSave = true;
    dialog.mTitle = QStringLiteral("Select XML filename");
    dialog.mFilter = QStringLiteral("XML files (*.xml)|*.xml|All files (*.*)|*.*");
    dialog.mDefaultExt = QStringLiteral("xml");
    if (!edFileName->text().isEmpty())
        dialog.mInitialDir = QFileInfo(edFileName->text()).absolutePath();
    if (ExecuteFileDialog(dialog, this) && !dialog.mFileName.isEmpty())
        edFileName->setText(dialog.mFileName);
}

void TfmExportXML::edFileNameExit()
{
    const QString name = edFileName->text();
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        edFileName->setText(name + QStringLiteral(".xml"));
}

void TfmExportXML::btOKClick()
{
    edFileNameExit();
    const QString fileName = edFileName->text();
    if (fileName.isEmpty())
        return;
    if (QFileInfo::exists(fileName) &&
        AskYesNo(FormatMessageTemplate(OutputText(QStringLiteral("strFileExistsOverwrite"),
                                                  QStringLiteral("File %s already exists, do you want to overwrite it?")),
                                       {QDir::toNativeSeparators(fileName)})) != mrYes)
        return;
    TDataRefList items(nullptr, nullptr);
    if (TDataRefList* custom = GetCustomItemList())
        items.AddList(custom);
    else
        FillItemList(mSource, rbSelection->isChecked(), items);
    if (mSource.root) {
        TXmlProcess process(this, mSource.root);
        process.mList = &items;
        process.DoCreateXML(fileName);
    }
    accept();
}
