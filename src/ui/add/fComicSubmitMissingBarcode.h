#pragma once
// The "Unrecognized Barcode" dialog: for a scanned barcode the online
// database does not know, it asks the service for a series suggestion,
// lets the user complete series, issue, variant and cover date, reports the
// barcode as missing and copies the details into the search so that the
// add screen can add the comic by hand.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TComicBarcodeSearch;

class TfmComicSubmitMissingBarcode : public QDialog {
    Q_OBJECT
public:
    TfmComicSubmitMissingBarcode(QWidget* owner, TComicBarcodeSearch& search);

    // True when closed with OK; a failed report is told through
    // reportFailed.
    static bool OpenForm(QWidget* owner, TComicBarcodeSearch& search,
                         std::function<void(const QString& message)> reportFailed = {});
    // Runs with every dialog OpenForm made, before it is shown.
    static std::function<void(TfmComicSubmitMissingBarcode& dialog)>& OnOpened();
    // The pre-fill drop-down before the add; the comic's own unless a test
    // replaces it.
    static std::function<bool(QWidget* owner)>& PrefillDialog();
    // Where a failed report is told (the add screen's message line).
    std::function<void(const QString& message)> OnReportFailed;

    void RunSuggestion();
    void btSearchClick();
    void btUpdateClick();
    void UpdateButtons();
    QString SeriesID() const { return mSeriesId; }

    QLabel* laHeader = nullptr;
    QLineEdit* edSeries = nullptr;
    QLineEdit* edIssueNo = nullptr;
    QLineEdit* edVariant = nullptr;
    QLineEdit* edVariantDescription = nullptr;
    QComboBox* cbMonth = nullptr;
    QComboBox* cbYear = nullptr;
    QPushButton* btSearch = nullptr;
    QPushButton* btUpdate = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void ReportBarcode();
    void CopyIntoSearch();

    TComicBarcodeSearch& mSearch;
    QString mSeriesId;
    bool mShown = false;
};
