#pragma once
// A comic collection of its own for the tool windows: comics added by row,
// the shown list holding every comic, and the message handlers answering
// as a test says (questions Yes unless told otherwise).
#include "comic/ComicFixtures.h"
#include "comic/cComicSection.h"
#include "model/cLookupLists.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/cBookLookups.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace ik::test {

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        SetErrorDialogHandler([this](const QString& text) { errors << text; });
        SetInfoMessageHandler([this](const QString& text) { infos << text; });
        SetYesNoHandler([this](const QString& text) {
            questions << text;
            return answer;
        });
        root = std::make_unique<TComicFileRoot>();
        SetCurrentRoot(root.get());
    }
    void TearDown() override
    {
        root.reset();
        SetCurrentRoot(nullptr);
        SetErrorDialogHandler(nullptr);
        SetInfoMessageHandler(nullptr);
        SetYesNoHandler(nullptr);
        AbandonGlobalPrefs();
    }

    TComic* Add(const char* series, int issue, const char* ext = "", TCollectionStatus status = csInCollection,
                int quantity = 1)
    {
        TComic* comic = root->AddComic();
        if (series)
            comic->MainComicSection()->SetSeries(root->SeriesList()->GetLookupItemByName(QString::fromUtf8(series)));
        comic->SetIssueNr(issue);
        comic->SetIssueExt(QString::fromUtf8(ext));
        comic->SetCollectionStatus(status);
        comic->SetQuantity(quantity);
        comic->ReleaseSearchString();
        comic->Id(); // ids in the order of adding, as a collection hands them out
        return comic;
    }
    // The main window's shown list: every comic, in list order.
    void ShowAll()
    {
        root->FilteredItemList().Clear();
        for (TDataItem* item : *root->ItemList())
            root->FilteredItemList().Add(item);
    }
    std::vector<TDataItem*> All() const { return {root->ItemList()->begin(), root->ItemList()->end()}; }

    TComicTexts texts;
    std::unique_ptr<TComicFileRoot> root;
    QStringList errors;
    QStringList infos;
    QStringList questions;
    int answer = mrYes;
};

} // namespace ik::test
