#pragma once
// Currency conversion: every price of the collection multiplied by an
// exchange rate the user types, under the progress window. A cancelled
// conversion puts back the prices it had converted, so a second attempt
// converts every comic exactly once.
#include "services/fProcess.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class TDataItem;
class TMainDataList;

class TCurrencyConvertor : public TProcess {
public:
    explicit TCurrencyConvertor(QObject* owner);

    // Sets the texts and the factor; false for a factor of 0 or below.
    bool Init(double factor);
    // Converts every item of the list; nothing when Init refuses the factor
    // (the process is then aborted). Cancelled, the converted items get
    // their old prices and their old modified state back.
    void DoConversion(double factor, TMainDataList* items);
    // Whether every price of the items stays within money's range times the factor.
    static bool FactorFits(double factor, TMainDataList* items);
    double Factor() const { return mFactor; }

protected:
    // After each item (the tests cancel here).
    virtual void ItemConverted(int done) { (void)done; }

private:
    // What one item looked like before it was converted.
    struct TSavedPrices {
        TDataItem* item;
        bool dirty;
        double lastModified;
        bool hasPrices;
        std::int64_t purchase;
        std::int64_t current;
        std::int64_t cover;
    };
    static TSavedPrices Save(TDataItem* item);
    void PutBack(const std::vector<TSavedPrices>& saved);
    double mFactor = 1.0;
};

class TfmConvertCurrency : public QDialog {
    Q_OBJECT
public:
    static bool OpenForm(QWidget* owner);
    static std::unique_ptr<TfmConvertCurrency> CreateInstance(QWidget* owner);
    ~TfmConvertCurrency() override;

    QLabel* laFactor = nullptr;
    QLineEdit* edFactor = nullptr;
    QLabel* laHelp = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    void btOKClick();
    // Makes the convertor of one OK press (a test may make its own).
    std::function<std::unique_ptr<TCurrencyConvertor>(QObject* owner)> makeConvertor;

protected:
    explicit TfmConvertCurrency(QWidget* owner);
};
