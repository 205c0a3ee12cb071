#pragma once
// A main window over the test book product, with its questions answered by
// the test and the later parts' hooks counted, and the settings object it
// frees at its end.
#include "platform/browser/WebBrowserControl.h"
#include "platform/input/AppInput.h"
#include "services/ErrorDialog.h"
#include "services/MessageDialogs.h"
#include "services/cComicPrefs.h"
#include "storage/BookFixtures.h"
#include "ui/main/fMainBase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <deque>

namespace ik::test {

// The test product writing files as the comic product does, so that they
// read back.
class TWindowBookRoot : public TTestBookRoot {
public:
    QString GetAppStr() override { return QStringLiteral("Comic"); }
    int GetAppDbVersion() override { return 2211; }
};

class TTestMainForm : public TfmMainBase {
public:
    // The start argument: null starts from the settings.
    explicit TTestMainForm(const QString& startArgument = QString()) : mStartArgument(startArgument)
    {
        FormCreate();
    }
    ~TTestMainForm() override { FormDestroy(); }

    // Shows the window and runs the events until the layout message was handled.
    bool ShowAndInitialize()
    {
        show();
        QElapsedTimer timer;
        timer.start();
        while (LayoutInitializeCount() == 0 && timer.elapsed() < 5000)
            QCoreApplication::processEvents();
        return LayoutInitializeCount() == 1;
    }

    int neverSavedAnswer = mrCancel;
    int neverSavedAsked = 0;
    // Empty: the save dialog is cancelled.
    QString saveDialogFileName;
    int saveDialogShown = 0;
    std::deque<TSaveFailedChoice> saveFailedAnswers;
    int saveFailedAsked = 0;
    std::function<void()> onSaveFailed;
    QString scannedKeys;
    int autoSyncFreed = 0;
    int autoSyncStarted = 0;

    using TfmMainBase::CleanupDownloadCoverThreads;
    TTestBookRoot& BookRoot() const { return static_cast<TTestBookRoot&>(*Root()); }

protected:
    std::unique_ptr<TRootItem> CreateDatabaseRoot() override { return std::make_unique<TWindowBookRoot>(); }
    QString StartFileArgument() const override { return mStartArgument; }
    int AskSaveNeverSavedCollection() override
    {
        ++neverSavedAsked;
        return neverSavedAnswer;
    }
    bool ExecuteSaveDialog(QString& fileName) override
    {
        ++saveDialogShown;
        fileName = saveDialogFileName;
        return !fileName.isEmpty();
    }
    TSaveFailedChoice AskSaveFailedOnClose() override
    {
        ++saveFailedAsked;
        if (onSaveFailed)
            onSaveFailed();
        if (saveFailedAnswers.empty())
            return TSaveFailedChoice::Cancel;
        const TSaveFailedChoice answer = saveFailedAnswers.front();
        saveFailedAnswers.pop_front();
        return answer;
    }
    bool ScannerKey(const THookedKey& key) override
    {
        if (key.pressed)
            scannedKeys += key.text;
        return key.text == QStringLiteral("#");
    }
    void FreeAutoSync() override { ++autoSyncFreed; }
    void StartAutosync() override { ++autoSyncStarted; }

private:
    TBookTexts mTexts;
    QString mStartArgument;
};

// A details browser that never finishes loading.
class TStuckBrowser : public TWebBrowserControl {
public:
    bool HasDocument() const override { return false; }
    int ReadyState() const override { return rsLoading; }
    void Navigate(const QUrl&) override { ++navigations; }
    void LoadHtml(const QString&, const QUrl&) override {}
    void SetControlVisible(bool) override {}
    int navigations = 0;
};

// Fresh settings for each window (the window frees them); error dialogs
// are collected instead of shown.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateGlobalPrefs();
        SetErrorDialogHandler([this](const QString& message) { errors << message; });
    }
    void TearDown() override
    {
        SetErrorDialogHandler(nullptr);
        FreeGlobalPrefs();
    }

    QStringList errors;
};

} // namespace ik::test
