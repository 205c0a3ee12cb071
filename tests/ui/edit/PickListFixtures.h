/*
 * Gives each pick-list test a collection of its own and helpers that fill it and read it back.
 * SetUp makes the collection current and sends questions and messages to the fixture's lists, and
 * TearDown undoes this while the members still exist. The helpers work through the same root, so
 * an item made by one can be passed to another. Books are handed out marked as unchanged, so a
 * dirty book later means that the tested code touched it.
 */
#pragma once
// A book collection for the pick-list windows: a few stores, series,
// frequencies and persons, books that use them (single values, credits),
// and a loan. Each test gets fresh settings and the root as the open
// collection; questions are answered by the test's own handler.
#include "model/cLoans.h"
#include "model/cLookupRefLists.h"
#include "model/cPersonLookups.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/BookFixtures.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace ik::test {

class PickListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        SetCurrentRoot(&root);
        // The answer is read when the question comes, so a test can change answerYes between two
        // questions.
        SetYesNoHandler([this](const QString& text) {
            questions.append(text);
            return answerYes ? mrYes : mrNo;
        });
        SetInfoMessageHandler([this](const QString& text) { infos.append(text); });
    }
    void TearDown() override
    {
        // Both handlers hold a pointer to this fixture and must be gone before it is destroyed.
        SetYesNoHandler({});
        SetInfoMessageHandler({});
        SetCurrentRoot(nullptr);
        FreeGlobalPrefs();
    }

    TDataField* Field(int id) const { return root.Field(id); }
    TLookupListInfo* Info(int listID) const
    {
        TLookupListInfoList& infos = root.MetaInfo()->LookupListInfoList();
        for (int i = 0; i < infos.Count(); ++i)
            if (infos.getItem(i)->Id() == listID)
                return infos.getItem(i);
        return nullptr;
    }
    TLookupItem* Store(const QString& name) { return root.StoreList()->GetLookupItemByName(name); }
    TLookupItem* Person(const QString& name) { return root.CreditList()->GetLookupItemByName(name); }
    TTestBookItem* AddBook(const QString& title, TLookupItem* store = nullptr)
    {
        TTestBookItem* book = root.AddItem();
        book->MainSection()->SetTitle(title);
        // A book has one store, so the value is replaced, whereas Credit below adds, since a role
        // can have several persons.
        if (store)
            book->setValueAsLookupItem(Field(BookFieldID::dfStore), store, nullptr, caReplace);
        book->SetDirty(false);
        return book;
    }
    void Credit(TTestBookItem* book, int role, TLookupItem* person)
    {
        book->MainSection()->setValueAsLookupItem(Field(role), person, nullptr, caAdd);
        book->SetDirty(false);
    }
    int CreditCount(TTestBookItem* book, int role, TLookupItem* person)
    {
        int count = 0;
        for (TDataItem* entry : book->MainSection()->Credits()) {
            auto* credit = dynamic_cast<TCreditItem*>(entry);
            // Persons are compared by object and not by name. A person credited twice in one role
            // counts as 2, so a duplicate left behind is noticed.
            if (credit && credit->RoleID() == role && static_cast<TLookupItem*>(credit->Person()) == person)
                ++count;
        }
        return count;
    }
    QStringList Names(const TDataListBase& list) const
    {
        QStringList names;
        for (TDataItem* item : list)
            names.append(AsLookupItem(item)->DisplayName());
        return names;
    }

    TBookTexts texts;
    TTestBookRoot root;
    QStringList questions;
    QStringList infos;
    bool answerYes = true;
};

} // namespace ik::test
