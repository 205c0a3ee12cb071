#pragma once
// Collections kept in step with our fake cloud: generated comic
// collections saved in a temporary folder, a process per run as the dialog
// makes it, and comparisons of what the collections and the cloud hold.
#include "ComicGenerator.h"
#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "model/cRootItem.h"
#include "services/ServiceAddresses.h"
#include "storage/cRootItemFile.h"
#include "support/FakeCloudSync.h"
#include "support/GlobalPrefsScope.h"
#include "services/cVellorPrefs.h"
#include "sync/cComicCloudSync.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>

namespace ik::test {

class CloudSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetAllServiceBasesToLoopback(fake.Start()));
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        SetCurrentRoot(nullptr);
        fake.Stop();
        ResetServiceBases();
    }

    // A generated collection with a file of its own (comics without online
    // ids: nothing asks the online database).
    std::unique_ptr<TComicRoot> Collection(int count, std::uint32_t seed, const QString& name)
    {
        std::unique_ptr<TComicRoot> root = count > 0 ? GenerateComicCollection(count, seed) : NewComicRoot();
        for (int i = 0; i < root->ItemList()->Count(); ++i)
            static_cast<TComic*>(root->ItemList()->getItem(i))->SetQZComicID(0);
        const QString file = folder.filePath(name + QStringLiteral(".ikv"));
        root->SetFileName(file);
        QString error;
        EXPECT_TRUE(WriteCollectionFile(*root, file, error)) << error.toStdString();
        root->SetFileName(file);
        return root;
    }

    std::unique_ptr<TComicCloudSyncProcess> Process(TRootItem& root, bool silent = false)
    {
        SetCurrentRoot(&root);
        auto process = std::make_unique<TComicCloudSyncProcess>(silent);
        process->SetRoot(&root);
        process->InitHttp();
        process->Init();
        return process;
    }

    // One whole run as the dialog makes it: the state check, then the exchange.
    // Each collection plays its own computer: the setting of the collection
    // last synced there travels with it.
    bool Sync(TRootItem& root, int chunkDown = -1, int chunkUp = -1, bool silent = false)
    {
        Prefs->SetCloudSyncDBGuid(machineGuid[&root]);
        auto process = Process(root, silent);
        if (timeOut > 0) {
            process->SetTimeOut(timeOut);
            process->InitHttp();
        }
        currentProcess = process.get();
        if (urlAnswer >= 0)
            process->mOnURLMessage = [this](const QString&, const QString&, const QString&, const QString&, int) {
                ++urlQuestions;
                return urlAnswer;
            };
        process->mOnGUIMessage = [this](const QString& text) {
            guiMessages << text;
            if (onGUIMessage)
                onGUIMessage(text);
        };
        bool choice = false;
        // Clear KVX Cloud, or the state check as the dialog opens.
        const TKVXSyncStatus verdict = clearFirst ? process->ClearCloud(choice) : process->Synchronize(choice, false);
        bool result = verdict == stOK && !choice && process->SyncChanges(chunkDown, chunkUp);
        machineGuid[&root] = Prefs->CloudSyncDBGuid();
        lastError = process->mLastError == ceNone ? QString() : process->LastErrorStr();
        lastVerdict = verdict;
        currentProcess = nullptr;
        if (!result && expectSuccess)
            ADD_FAILURE() << "verdict " << verdict << " choice " << choice << " error "
                          << lastError.toStdString();
        return result;
    }
    std::map<TRootItem*, QString> machineGuid;
    QString lastError;
    TKVXSyncStatus lastVerdict = stOK;
    // Runs meant to fail say so, so that others tell why they failed.
    bool expectSuccess = true;
    TCloudSync* currentProcess = nullptr;
    int timeOut = 0;
    // Runs that clear the cloud first; the answer to the process's questions
    // (-1: nobody answers).
    bool clearFirst = false;
    int urlAnswer = -1;
    int urlQuestions = 0;
    // What the runs said (the dialog's change memo), and a look at each as
    // it is said, with the run's process in currentProcess.
    QStringList guiMessages;
    std::function<void(const QString&)> onGUIMessage;

    // Hash -> the values the cloud carries, per comic of the collection.
    static std::map<QString, QString> Contents(TRootItem& root)
    {
        std::map<QString, QString> values;
        for (int i = 0; i < root.ItemList()->Count(); ++i) {
            auto* comic = static_cast<TComic*>(root.ItemList()->getItem(i));
            QString text;
            for (int id : {3, 38, 111, 51, 30, 31, 155, 10, 13})
                text += comic->getValueAsStringByID(id, true) + QLatin1Char('|');
            values[comic->TesselHash()] = text;
        }
        return values;
    }

    static int DirtyCount(TRootItem& root)
    {
        int dirty = 0;
        for (int i = 0; i < root.ItemList()->Count(); ++i)
            dirty += root.ItemList()->getItem(i)->Dirty() ? 1 : 0;
        return dirty;
    }

    GlobalPrefsScope prefs;
    FakeOnlineServices fake;
    FakeCloudSync cloud{fake};
    QTemporaryDir folder;
};

} // namespace ik::test
