#pragma once
// The "Unrecognized Barcode" dialog: for a scanned barcode the online
// database does not know, it asks the service for a series suggestion,
// lets the user complete series, issue, variant and cover date, reports the
// barcode as missing and copies the details into the search so that the
// add screen can add the comic by hand.
#include "services/BackgroundRequest.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TComicBarcodeSearch;

class TfmComicSubmitMissingBarcode : public QDialog {
    Q_OBJECT
public:
    TfmComicSubmitMissingBarcode(QWidget* owner, TComicBarcodeSearch& search);
    ~TfmComicSubmitMissingBarcode() override;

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

    // Asks the service for a series suggestion without waiting for it.
    void RunSuggestion();
    bool SuggestionRunning() const;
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
    void ApplySuggestion(const QString& reply);
    // Reports the barcode on a worker; then the add goes on.
    void ReportBarcode();
    void FinishAdd();
    void CopyIntoSearch();

    TComicBarcodeSearch& mSearch;
    QString mSeriesId;
    bool mShown = false;
    TBackgroundRequest mSuggestion;
    TBackgroundRequest mReport;
};
