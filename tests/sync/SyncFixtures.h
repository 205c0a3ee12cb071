#pragma once
// A comic collection as the open one, the settings, the account and the
// fake online collection service at 127.0.0.1, for the tests of the older
// whole-list sync.
#include "comic/ComicFixtures.h"
#include "global/dGlobal.h"
#include "online/OnlineFixtures.h"
#include "online/cAccountCredentials.h"
#include "services/FormatSettings.h"
#include "storage/dBookBase.h"
#include "support/FakeTesselSync.h"
#include "support/QStringPrinter.h"
#include "sync/cComicTesselXmlProcess.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace ik::test {

// A JPEG picture of the size, padded at its end to at least padTo bytes
// (readers stop at the picture's end marker).
inline QByteArray PictureBytes(const char* format, int width, int height, qsizetype padTo = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    if (bytes.size() < padTo)
        bytes.append(QByteArray(padTo - bytes.size(), '\0'));
    return bytes;
}

class TesselSyncTest : public OnlineTest {
protected:
    void SetUp() override
    {
        LoadComicTexts();
        OnlineTest::SetUp();
        AppFormatSettings().decimalSeparator = QLatin1Char('.');
        book = std::make_unique<TdmBookBase>();
        module = std::make_unique<TdmGlobal>(nullptr);
        account.SetUser(QStringLiteral("reader"));
        account.SetPass(QStringLiteral("s3cret-pass"));
        module->SetAccountStore(&account);
        tessel.SetAccount(QStringLiteral("reader"), QStringLiteral("s3cret-pass"));
        root = NewRoot();
    }
    void TearDown() override
    {
        root.reset();
        SetCurrentRoot(nullptr);
        module.reset();
        book.reset();
        OnlineTest::TearDown();
    }
    std::unique_ptr<TComicFileRoot> NewRoot()
    {
        auto made = std::make_unique<TComicFileRoot>();
        SetCurrentRoot(made.get());
        return made;
    }
    TComic* AddComic(const QString& series, int issue, const QString& publisher = QStringLiteral("Marble"))
    {
        TComic* comic = root->AddComic();
        comic->MainComicSection()->SetSeries(
            static_cast<TSeriesLookupItem*>(root->SeriesList()->GetLookupItemByName(series)));
        comic->SetIssueNr(issue);
        comic->SetPublisher(static_cast<TURLLookupItem*>(root->PublisherList()->GetLookupItemByName(publisher)));
        comic->SetIndex(root->NextIndex());
        root->SetNextIndex(root->NextIndex() + 1);
        root->FilteredItemList().Add(comic);
        return comic;
    }
    // A process over the open collection's whole list, initialised.
    std::unique_ptr<TComicTesselExportProcess> NewProcess()
    {
        auto process = std::make_unique<TComicTesselExportProcess>(nullptr);
        process->SetCollectionRoot(root.get());
        process->SetList(root->ItemList());
        process->Init();
        return process;
    }
    // Fetch, confirm every change, send or apply: the dialog's change phase.
    int Run(bool up, TComicTesselExportProcess& process)
    {
        process.ProcessSynch(up);
        if (process.LastError() != 0)
            return -1;
        for (TDataRefList* list : {&process.InsertList(), &process.DeleteList(), &process.UpdateList()})
            for (TDataItem* item : *list)
                item->SetMarked(true);
        int count = 0;
        if (up) {
            process.SendUpdateFile(TTesselExportProcess::TKvxTesselAction::caUpdate);
            count = process.ChangesCount();
        } else {
            process.ProcessUpdates(count);
        }
        return process.LastError() == 0 ? count : -1;
    }
    int Run(bool up)
    {
        auto process = NewProcess();
        return Run(up, *process);
    }
    // Series and issue of every comic, sorted.
    QStringList Contents(TRootItem& of) const
    {
        QStringList lines;
        for (TDataItem* item : *of.ItemList()) {
            // Every comic has its hash from its first sync on.
            item->TesselHash();
            auto* comic = static_cast<TComic*>(item);
            lines << QStringLiteral("%1 #%2 %3 [%4]")
                         .arg(comic->getValueAsStringByID(BookFieldID::dfSeries, true))
                         .arg(comic->IssueNr())
                         .arg(comic->getValueAsStringByID(BookFieldID::dfPublisher, true), comic->StoredTesselHash());
        }
        lines.sort();
        return lines;
    }

    FakeTesselSync tessel{fake};
    TOnlineAccountCredentials account;
    std::unique_ptr<TdmBookBase> book;
    std::unique_ptr<TdmGlobal> module;
    std::unique_ptr<TComicFileRoot> root;
};

} // namespace ik::test
