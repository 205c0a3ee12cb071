/*
 * Collects the details of a comic whose barcode was not recognized, reports the barcode online and
 * hands the details back through the caller's search object. When first shown, the dialog sends a
 * suggestion request in the background, and the reply fills in and unlocks the series, issue and
 * variant fields. Add Issue then runs the pre-fill window, sends the report on a worker and ends
 * in FinishAdd, which copies the fields into the search and accepts. A report that fails does not
 * stop the add, but Cancel does. The series id and the series title have to stay in step, so the
 * title is locked while an id is set.
 */
#include "ui/add/fComicSubmitMissingBarcode.h"

#include "model/cRootItem.h"
#include "online/ComicReleaseXml.h"
#include "online/cComicBarcodeSearch.h"
#include "online/cKVXXML.h"
#include "services/cVellorPrefs.h"
#include "ui/add/fAddAutoFieldSettings.h"
#include "ui/add/fSearchSeriesFromAlmanex.h"
#include "ui/common/cFormPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the controls only; the lists are filled and the request sent at the first show. The
// search is held by reference and written to at the end, so it must outlive the dialog.
TfmComicSubmitMissingBarcode::TfmComicSubmitMissingBarcode(QWidget* owner, TComicBarcodeSearch& search)
    : QDialog(owner)
    , mSearch(search)
{
    setObjectName(QStringLiteral("fmComicSubmitMissingBarcode"));
    setWindowTitle(QStringLiteral("Unrecognized Barcode"));
    auto* layout = new QVBoxLayout(this);
    laHeader = new QLabel(this);
    laHeader->setObjectName(QStringLiteral("laHeader"));
    layout->addWidget(laHeader);
    auto* laEnterTitle = new QLabel(QStringLiteral("Please fill in the information below,\n"
                                                   "1. to add this comic to your own database anyway\n"
                                                   "2. to report the barcode as missing in Almanex, so that we can add it"),
                                    this);
    layout->addWidget(laEnterTitle);
    auto* form = new QFormLayout;
    auto* seriesRow = new QHBoxLayout;
    edSeries = new QLineEdit(this);
    edSeries->setObjectName(QStringLiteral("edSeries"));
    btSearch = new QPushButton(QStringLiteral("Search"), this);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    // Stays off until ApplySuggestion has run, so that a late reply cannot overwrite a series
    // picked by hand.
    btSearch->setEnabled(false);
    seriesRow->addWidget(edSeries, 1);
    seriesRow->addWidget(btSearch);
    form->addRow(QStringLiteral("Series"), seriesRow);
    edIssueNo = new QLineEdit(this);
    edIssueNo->setObjectName(QStringLiteral("edIssueNo"));
    form->addRow(QStringLiteral("Issue No."), edIssueNo);
    edVariant = new QLineEdit(this);
    edVariant->setObjectName(QStringLiteral("edVariant"));
    form->addRow(QStringLiteral("Variant"), edVariant);
    edVariantDescription = new QLineEdit(this);
    edVariantDescription->setObjectName(QStringLiteral("edVariantDescription"));
    form->addRow(QStringLiteral("Variant Description"), edVariantDescription);
    auto* dateRow = new QHBoxLayout;
    cbMonth = new QComboBox(this);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    cbYear = new QComboBox(this);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbYear->setEditable(true);
    dateRow->addWidget(new QLabel(QStringLiteral("M"), this));
    dateRow->addWidget(cbMonth);
    dateRow->addWidget(new QLabel(QStringLiteral("Y"), this));
    dateRow->addWidget(cbYear, 1);
    form->addRow(QStringLiteral("Cover Date"), dateRow);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btUpdate = new QPushButton(QStringLiteral("Add Issue"), this);
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btUpdate);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    connect(btSearch, &QPushButton::clicked, this, [this] { btSearchClick(); });
    connect(btUpdate, &QPushButton::clicked, this, [this] { btUpdateClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Only these two fields are watched, since the other inputs are optional and do not affect
    // whether Add Issue is enabled.
    connect(edSeries, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(edIssueNo, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

// Returns the static hook by reference so that a caller can assign it. It starts empty, and
// OpenForm tests for that before the call.
std::function<void(TfmComicSubmitMissingBarcode&)>& TfmComicSubmitMissingBarcode::OnOpened()
{
    static std::function<void(TfmComicSubmitMissingBarcode&)> hook;
    return hook;
}

// Returned by reference so that it can be replaced. The default opens the comic pre-fill window at
// the mouse pointer; a false result keeps btUpdateClick from going on.
std::function<bool(QWidget*)>& TfmComicSubmitMissingBarcode::PrefillDialog()
{
    static std::function<bool(QWidget*)> dialog = [](QWidget* owner) {
        return TfmComicAddAutoFieldSettings::OpenForm(owner, QCursor::pos(), csInCollection);
    };
    return dialog;
}

// The failure callback is set before the hook runs, so the hook sees a dialog that is fully wired
// up. The call blocks until the dialog closes, and by then an accepted dialog has already filled
// the search.
bool TfmComicSubmitMissingBarcode::OpenForm(QWidget* owner, TComicBarcodeSearch& search,
                                            std::function<void(const QString&)> reportFailed)
{
    TfmComicSubmitMissingBarcode dialog(owner, search);
    dialog.OnReportFailed = std::move(reportFailed);
    if (const auto& hook = OnOpened())
        hook(dialog);
    return dialog.exec() == QDialog::Accepted;
}

void TfmComicSubmitMissingBarcode::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event, for instance when it is hidden and shown again.
    // Without this guard the years and months would be added twice and a second suggestion request
    // would start.
    if (mShown)
        return;
    mShown = true;
    laHeader->setText(QStringLiteral("Barcode %1 was not recognized").arg(mSearch.mBarcode));
    // The key is built from the object name, and done saves under the same one, so renaming the
    // dialog object would lose the stored placement.
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    // A stored size (or the size of a window never laid out) may be too
    // small for the content.
    resize(size().expandedTo(sizeHint()));
    // No cover year unless the person picks one.
    cbYear->addItem(QString());
    // With no root or no year list the box holds just the blank entry; a year can still be typed
    // because the box is editable.
    if (TRootItem* root = CurrentRoot())
        if (TDataList* years = root->GetYearList())
            for (int i = 0; i < years->Count(); ++i)
                if (TDataItem* year = years->getItem(i))
                    cbYear->addItem(year->GetDisplayString());
    cbMonth->addItem(QString());
    // Months are listed as numbers, not names, because CopyIntoSearch turns the chosen text into
    // an integer.
    for (int month = 1; month <= 12; ++month)
        cbMonth->addItem(QString::number(month));
    cbYear->setCurrentIndex(0);
    RunSuggestion();
    UpdateButtons();
    edIssueNo->setFocus();
}

// OK, Cancel and closing the window all pass through here, so both requests are stopped on every
// way out. After a report this runs inside mReport's own completion handler, by way of FinishAdd
// and accept, so Stop has to cope with being called from there.
void TfmComicSubmitMissingBarcode::done(int result)
{
    mSuggestion.Stop();
    mReport.Stop();
    if (Prefs)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot() + QLatin1Char('/') + objectName());
    QDialog::done(result);
}

TfmComicSubmitMissingBarcode::~TfmComicSubmitMissingBarcode() = default;

// Locks the three fields the reply may fill, and the search button, until ApplySuggestion unlocks
// them. The variant description, the cover date and Cancel stay usable.
void TfmComicSubmitMissingBarcode::RunSuggestion()
{
    for (QLineEdit* edit : {edSeries, edIssueNo, edVariant})
        edit->setEnabled(false);
    btSearch->setEnabled(false);
    TKvxXmlStream stream;
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caComicSeriesSuggestion);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteLine(QStringLiteral("<query>"));
    stream.WriteElement(QStringLiteral("barcode"), mSearch.mBarcode);
    stream.WriteLine(QStringLiteral("</query>"));
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
    // The service may answer slowly: the dialog keeps taking input (Cancel
    // too) meanwhile.
    auto reply = std::make_shared<QString>();
    const QString url = AlmanexUrl();
    // The worker gets its own copies of the stream and URL and touches no widget. The reply text
    // is shared between the two lambdas, so it lives until the last of them is gone.
    mSuggestion.Start(
        this,
        [stream, url, reply](THttpClient& client) { TKVXXML::SendKVXXMLWith(client, url, stream, *reply, true); },
        [this, reply] { ApplySuggestion(*reply); });
}

bool TfmComicSubmitMissingBarcode::SuggestionRunning() const
{
    return mSuggestion.Running();
}

// Also handles an empty or unreadable reply: nothing is filled in, but the fields are still
// unlocked, so the user can go on by hand.
void TfmComicSubmitMissingBarcode::ApplySuggestion(const QString& reply)
{
    QString title;
    QString issueNr;
    QString issueExt;
    TXmlDocument document;
    if (!reply.isEmpty() && document.LoadFromString(reply)) {
        // The suggestion's fields are children of the document element,
        // or, in an envelope, of its body element.
        const TXmlElement root = document.DocumentElement();
        // Starts at the root and moves to a child only if the root has neither a seriesid nor a
        // title. For a root whose second child holds seriesid 12, the loop skips the first child
        // and takes the second.
        TXmlElement holder = root;
        if (!root.isNull() && root.FirstChildElement(QStringLiteral("seriesid")).isNull()
            && root.FirstChildElement(QStringLiteral("title")).isNull())
            for (const TXmlElement& child : root.ChildElements())
                if (!child.FirstChildElement(QStringLiteral("seriesid")).isNull()
                    || !child.FirstChildElement(QStringLiteral("title")).isNull()) {
                    // The first child with either element wins; later ones are not looked at.
                    holder = child;
                    break;
                }
        if (!holder.isNull()) {
            mSeriesId = ChildText(holder, QStringLiteral("seriesid"));
            title = ChildText(holder, QStringLiteral("title"));
            issueNr = ChildText(holder, QStringLiteral("issuenr"));
            issueExt = ChildText(holder, QStringLiteral("issueext"));
        }
    }
    // What the person typed meanwhile stays.
    if (!mSeriesId.isEmpty()) {
        // The title field stays locked here because the title belongs to the id just received;
        // editing it would pair that id with another name. Without an id the suggested title is
        // not used and the field is opened for typing.
        edSeries->setText(title);
        if (edIssueNo->text().isEmpty())
            edIssueNo->setText(issueNr);
        if (edVariant->text().isEmpty())
            edVariant->setText(issueExt);
    } else {
        edSeries->setEnabled(true);
    }
    // Done on both paths, since RunSuggestion locked these whatever the outcome.
    edIssueNo->setEnabled(true);
    edVariant->setEnabled(true);
    btSearch->setEnabled(true);
    UpdateButtons();
}

// Cancelling the series dialog leaves title and id as they were.
void TfmComicSubmitMissingBarcode::btSearchClick()
{
    std::unique_ptr<TSeriesMatch> series;
    if (!TfmSearchSeriesFromAlmanex::OpenForm(this, series) || !series)
        return;
    // A series with a positive id locks the title to it. Otherwise the old id must be cleared: if
    // the suggestion gave 12 and the user now picks a series with id 0, keeping 12 would report
    // the new title under the wrong series.
    if (series->mQZSeriesID > 0) {
        mSeriesId = QString::number(series->mQZSeriesID);
        edSeries->setEnabled(false);
    } else {
        mSeriesId.clear();
        edSeries->setEnabled(true);
    }
    edSeries->setText(series->mTitle);
    UpdateButtons();
}

// Series, issue number and barcode are all required; variant, description and cover date may stay
// empty.
void TfmComicSubmitMissingBarcode::UpdateButtons()
{
    btUpdate->setEnabled(!edSeries->text().isEmpty() && !edIssueNo->text().isEmpty() && !mSearch.mBarcode.isEmpty());
}

void TfmComicSubmitMissingBarcode::btUpdateClick()
{
    // A second click while a report is on its way must not start another one.
    if (mReport.Running())
        return;
    // An empty function skips the pre-fill step. If the pre-fill window returns false, nothing is
    // sent and this dialog stays open with its input intact.
    const auto& prefill = PrefillDialog();
    if (prefill && !prefill(this))
        return;
    ReportBarcode();
}

// Takes the field texts as they stand, including the cover date, which becomes numbers only in
// CopyIntoSearch.
void TfmComicSubmitMissingBarcode::ReportBarcode()
{
    TMissingBarcodeReport report;
    report.seriesID = mSeriesId;
    report.seriesTitle = edSeries->text();
    report.issueNr = edIssueNo->text();
    report.issueExt = edVariant->text();
    report.variantDescription = edVariantDescription->text();
    report.coverYear = cbYear->currentText();
    report.coverMonth = cbMonth->currentText();
    TKvxXmlStream stream;
    // When no request is made there is nothing to send, and the comic is added straight away.
    if (!MissingBarcodeRequest(mSearch, report, stream)) {
        FinishAdd();
        return;
    }
    // Sent on a worker: the dialog stays live, and Cancel stops the add.
    for (QWidget* control : std::initializer_list<QWidget*>{edSeries, edIssueNo, edVariant, edVariantDescription,
                                                            cbMonth, cbYear, btSearch, btUpdate})
        control->setEnabled(false);
    // Starts as false, so the report counts as sent only once the worker has stored a successful
    // result. The completion handler reads both shared values after the worker is finished.
    auto sent = std::make_shared<bool>(false);
    auto reply = std::make_shared<QString>();
    const QString url = AlmanexUrl();
    mReport.Start(
        this,
        [stream, url, sent, reply](THttpClient& client) {
            *sent = TKVXXML::SendKVXXMLWith(client, url, stream, *reply, true);
        },
        [this, sent, reply] {
            // The reply is processed first in the condition below, so that happens even when no
            // failure callback is set.
            QString errorText;
            // The add goes on with what the user typed; the failure is told.
            if (!TakeMissingBarcodeReply(mSearch, *sent, *reply, errorText) && OnReportFailed)
                OnReportFailed(errorText);
            FinishAdd();
        });
}

// The copy comes before accept, because the caller reads the search as soon as exec returns.
void TfmComicSubmitMissingBarcode::FinishAdd()
{
    CopyIntoSearch();
    accept();
}

// Reached only through FinishAdd, so a cancelled dialog leaves these fields of the search
// unchanged.
void TfmComicSubmitMissingBarcode::CopyIntoSearch()
{
    // Blank or non-numeric text becomes 0, meaning no month or year was given: " 7 " gives 7,
    // while an empty entry or a typed "May" gives 0.
    const auto number = [](const QString& text) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    mSearch.mSeriesTitle = edSeries->text();
    mSearch.mIssueNr = edIssueNo->text();
    mSearch.mIssueExt = edVariant->text();
    mSearch.mVariantDescription = edVariantDescription->text();
    mSearch.mPublicationMonth = number(cbMonth->currentText());
    mSearch.mPublicationYear = number(cbYear->currentText());
}
