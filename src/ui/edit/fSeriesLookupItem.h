#pragma once
// The series dialogs: a series' issue count, frequency, ISSN, address,
// completeness, backdrop picture and its link to the online database; the
// comic collection's series adds the "Hide from Missing Comics" switch.
#include "ui/edit/fLookupItemBase.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

class TfmSeriesLookupItem : public TfmSortLookupItem {
    Q_OBJECT
public:
    explicit TfmSeriesLookupItem(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QSpinBox* seIssueCount = nullptr;
    QComboBox* cbFrequency = nullptr;
    QPushButton* btFrequency = nullptr;
    QLineEdit* edISSN = nullptr;
    QLineEdit* edSeriesURL = nullptr;
    QPushButton* btSeriesURL = nullptr;
    QCheckBox* ckComplete = nullptr;
    QWidget* tsBackdrop = nullptr;
    QLineEdit* edBackdrop = nullptr;
    QLabel* imBackdrop = nullptr;
    QPushButton* btBrowseBackdrop = nullptr;
    QPushButton* btClearBackdrop = nullptr;
    QPushButton* btFindBackdrop = nullptr;
    QPushButton* btClearKvxSeriesID = nullptr;

    void btClearKvxSeriesIDClick();
    void btFindBackdropClick();
    // Edits the frequency value named in the combo in its own dialog.
    void btFrequencyClick();
    // Whether OK will unlink the series from the online database.
    bool ClearKvxIDPending() const { return mClearKvxIDPending; }

    // An ISSN as stored: the blank or empty mask is no ISSN.
    static QString StoredISSN(const QString& text);

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
    virtual void UpdateBackdropCommands();
    void showEvent(QShowEvent* event) override;

private:
    void FillFrequencies();
    // Clearing the online id waits for OK, so that Cancel leaves the series
    // and its comics linked.
    bool mClearKvxIDPending = false;
    TLookupItem* mPendingItem = nullptr;
};

class TfmSeriesLookupItemComic : public TfmSeriesLookupItem {
    Q_OBJECT
public:
    explicit TfmSeriesLookupItemComic(QWidget* owner);
    static std::unique_ptr<TfmLookupItemBase> CreateInstance(QWidget* owner);

    QCheckBox* ckHideMissing = nullptr;

protected:
    void ShowItem(TLookupItem* item) override;
    void UpdateItem(TLookupItem* item) override;
    void showEvent(QShowEvent* event) override;
};
