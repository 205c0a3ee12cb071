#pragma once
// A comic collection with barcodes and loans for the loan windows, with the
// messages they show captured and their Yes/No questions answered.
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "model/cLoans.h"
#include "model/cPersonLookups.h"
#include "services/DateUtils.h"
#include "services/MessageDialogs.h"
#include "services/cVellorPrefs.h"
#include "platform/registry/Registry.h"
#include "support/GlobalPrefsScope.h"

#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace ik::test {

class LoanCollection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from the default loan settings (a run of several
        // tests in one process shares the settings file).
        Prefs->Ini().EraseSection(QStringLiteral("Loan"));
        Prefs->SetDefaultLoanPeriod(21);
        SetCurrentRoot(root.get());
        SetInfoMessageHandler([this](const QString& text) { messages << text; });
        SetYesNoHandler([this](const QString& text) {
            questions << text;
            return answerYes ? mrYes : mrNo;
        });
    }
    void TearDown() override
    {
        SetInfoMessageHandler({});
        SetYesNoHandler({});
        SetCurrentRoot(nullptr);
    }

    TComic* AddComic(const QString& title, const QString& barcode)
    {
        auto* comic = static_cast<TComic*>(root->ItemList()->AddNew());
        comic->MainComicSection()->SetTitle(title);
        comic->SetISBN(barcode);
        comic->ReleaseSearchString();
        return comic;
    }
    TLoanerLookupItem* Loaner(const QString& name, const QString& email = QString())
    {
        auto* loaner = static_cast<TLoanerLookupItem*>(root->LoanerList()->GetLookupItemByName(name));
        if (!email.isEmpty())
            loaner->SetEmail(email);
        return loaner;
    }
    // A loan of the comic made some days ago; returned days later when given.
    TLoanInfo* Lend(TDataItem* comic, const QString& loaner, int daysAgo, int duration = 21, int returnedAfter = -1)
    {
        auto* loan = static_cast<TLoanInfo*>(root->LoanList().AddNew());
        loan->SetLoaner(Loaner(loaner));
        loan->SetLoanDate(ToTDateTime(QDate::currentDate().addDays(-daysAgo)));
        loan->SetDuration(duration);
        comic->AddLoan(loan);
        if (returnedAfter >= 0)
            loan->Return(loan->LoanDate() + returnedAfter);
        return loan;
    }
    int OpenLoanCount() const
    {
        int count = 0;
        for (int i = 0; i < root->LoanList().Count(); ++i)
            count += static_cast<TLoanInfo*>(root->LoanList().getItem(i))->ReturnDate() == 0 ? 1 : 0;
        return count;
    }

    GlobalPrefsScope prefs;
    std::unique_ptr<TComicRoot> root = std::make_unique<TComicRoot>();
    QStringList messages;
    QStringList questions;
    bool answerYes = true;
};

} // namespace ik::test
