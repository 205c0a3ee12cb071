/*
 * Multiplies the prices of a list of items by one factor, and supplies the dialog that asks for
 * that factor. An OK press parses the text, checks the whole list with FactorFits, and hands
 * factor and list to a fresh convertor. The convertor saves each item's state just before changing
 * it, so a stopped run can be rolled back from those records. The dialog then asks the convertor
 * whether it was cancelled or aborted, and closes only when neither is the case.
 */
#include "ui/tools/fConvertCurrency.h"

#include "model/cData.h"
#include "model/cRootItem.h"
#include "services/FormatSettings.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "services/UserMessages.h"
#include "storage/cBookItem.h"
#include "ui/common/cAppFonts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// --- TCurrencyConvertor ---

TCurrencyConvertor::TCurrencyConvertor(QObject* owner) : TProcess(owner) {}

// The caption and message are set even for a factor that is then refused; the result alone tells
// the caller whether to go on.
bool TCurrencyConvertor::Init(double factor)
{
    SetCaption(LangText(QStringLiteral("strCurrencyConvertor"), QStringLiteral("Currency Convertor")));
    // Two decimals are for display only: a factor of 1.2345 reads as 1.23 in the message while
    // mFactor keeps the full value.
    SetMessage(LangText(QStringLiteral("strMultiplyingPrices"), QStringLiteral("Multiplying Prices with factor %f"))
                   .replace(QStringLiteral("%f"), QString::number(factor, 'f', 2)));
    mFactor = factor;
    // Infinity passes the first test and is stopped by the second; NaN already fails the
    // comparison with 0.
    return factor > 0 && std::isfinite(factor);
}

// A null or empty list fits any factor, as there is no price to exceed the range. One item that
// refuses the factor fails the whole list, and nothing is modified by asking.
bool TCurrencyConvertor::FactorFits(double factor, TMainDataList* items)
{
    if (!items)
        return true;
    return std::all_of(items->begin(), items->end(),
                       [factor](TDataItem* item) { return item->CanConvertPrice(factor); });
}

void TCurrencyConvertor::DoConversion(double factor, TMainDataList* items)
{
    // Init comes first so that mFactor is set before any item is converted. The range check is
    // repeated here for callers that did not make it themselves.
    if (!Init(factor) || !items || !FactorFits(factor, items)) {
        AbortProcess();
        return;
    }
    std::vector<TSavedPrices> saved;
    saved.reserve(static_cast<size_t>(items->Count()));
    {
        // The run object lives only in this inner block, so it is destroyed before any prices are
        // put back below.
        TProcessRun run(*this);
        SetMaxValue(items->Count());
        int done = 0;
        for (TDataItem* item : *items) {
            if (Stopped())
                break;
            // The record must be taken before ConvertPrice and MarkDirtyAndModify, which change
            // the very values it holds.
            saved.push_back(Save(item));
            item->ConvertPrice(mFactor);
            item->MarkDirtyAndModify();
            ++done;
            UpdateProgressBar(done);
            ItemConverted(done);
        }
    }
    // Tested again after the loop, because a stop can also arrive during the last item. With 5
    // items and a stop after the fifth, all 5 are put back.
    if (Stopped())
        PutBack(saved);
}

TCurrencyConvertor::TSavedPrices TCurrencyConvertor::Save(TDataItem* item)
{
    TSavedPrices saved{item, item->Dirty(), item->LastModified(), false, 0, 0, 0};
    // Prices are recorded for a TBookItem only; for other items hasPrices stays false and the
    // three amounts stay 0.
    if (const auto* book = dynamic_cast<const TBookItem*>(item)) {
        saved.hasPrices = true;
        saved.purchase = book->PurchasePrice();
        saved.current = book->CurrentPrice();
        saved.cover = book->CoverPrice();
    }
    return saved;
}

void TCurrencyConvertor::PutBack(const std::vector<TSavedPrices>& saved)
{
    bool cleanAgain = false;
    for (const TSavedPrices& each : saved) {
        if (each.hasPrices) {
            // The static_cast is valid because hasPrices is set only where the dynamic_cast in
            // Save succeeded.
            auto* book = static_cast<TBookItem*>(each.item);
            book->SetPurchasePrice(each.purchase);
            book->SetCurrentPrice(each.current);
            book->SetCoverPrice(each.cover);
        }
        // Nothing of the item changed in the end, so it must not be saved
        // or sent to the sync as a local change.
        cleanAgain = cleanAgain || (!each.dirty && each.item->Dirty());
        // The flag and the time are restored after the price setters, so whatever state those
        // leave behind is overwritten.
        each.item->SetDirty(each.dirty);
        each.item->SetLastModified(each.lastModified);
    }
    // Posted once after the loop, however many items were restored, and only if at least one went
    // from dirty back to clean.
    if (cleanAgain)
        PostToMainForm(WM_UPDATECLOUDSYNCSTATUS);
}

// --- TfmConvertCurrency ---

bool TfmConvertCurrency::OpenForm(QWidget* owner)
{
    std::unique_ptr<TfmConvertCurrency> dialog = CreateInstance(owner);
    return dialog->exec() == QDialog::Accepted;
}

std::unique_ptr<TfmConvertCurrency> TfmConvertCurrency::CreateInstance(QWidget* owner)
{
    // The constructor is protected, so std::make_unique could not call it; this member can.
    return std::unique_ptr<TfmConvertCurrency>(new TfmConvertCurrency(owner));
}

TfmConvertCurrency::TfmConvertCurrency(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmConvertCurrency"));
    setWindowTitle(LangText(QStringLiteral("strCurrencyConversion"), QStringLiteral("Currency Conversion")));
    laFactor = new QLabel(LangText(QStringLiteral("strExchangeRate"), QStringLiteral("&Exchange Rate")), this);
    edFactor = new QLineEdit(QStringLiteral("1"), this);
    edFactor->setObjectName(QStringLiteral("edFactor"));
    // The buddy makes the ampersand in the label work as a shortcut that moves the focus to the
    // edit.
    laFactor->setBuddy(edFactor);
    laHelp = new QLabel(LangText(QStringLiteral("strConvertCurrencyHelp"),
                                 QStringLiteral("IMPORTANT: All prices in the database will be multiplied by the "
                                                "Exchange Rate you enter above.")),
                        this);
    laHelp->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QDialogButtonBox::Ok);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, &TfmConvertCurrency::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(laFactor);
    layout->addWidget(edFactor);
    layout->addWidget(laHelp);
    layout->addWidget(buttons);
    TAppFonts::SetFonts(this);
    makeConvertor = [](QObject* owner) { return std::make_unique<TCurrencyConvertor>(owner); };
}

TfmConvertCurrency::~TfmConvertCurrency() = default;

void TfmConvertCurrency::btOKClick()
{
    const QString invalid = LangText(QStringLiteral("strNotValidFactor"), QStringLiteral("Not a valid factor"));
    double factor = 0;
    // Unreadable text, 0 and negative numbers end here with the dialog still open, so the user can
    // correct the entry.
    if (!TryTextToFloat(edFactor->text(), AppFormatSettings().decimalSeparator, factor) || factor <= 0) {
        ShowInfoMessage(invalid);
        return;
    }
    TRootItem* root = CurrentRoot();
    if (!TCurrencyConvertor::FactorFits(factor, root ? root->ItemList() : nullptr)) {
        // Refused before anything changes: a price beyond money's range
        // would otherwise wrap into "no price".
        ShowInfoMessage(LangText(QStringLiteral("strFactorOutOfRange"),
                                 QStringLiteral("With this factor some prices become larger than a price can be. "
                                                "No price was changed.")));
        return;
    }
    // Each OK press gets its own convertor, so no stop state carries over from an earlier attempt.
    // The unique_ptr frees it on every return path.
    std::unique_ptr<TCurrencyConvertor> convertor = makeConvertor(this);
    convertor->DoConversion(factor, root ? root->ItemList() : nullptr);
    if (convertor->Cancelled()) {
        // Every price is as it was, so OK again converts each comic once.
        ShowInfoMessage(LangText(QStringLiteral("strConversionCancelled"),
                                 QStringLiteral("The conversion was cancelled; no price was changed.")));
        return;
    }
    if (convertor->Aborted()) {
        ShowInfoMessage(invalid);
        return;
    }
    accept();
}
