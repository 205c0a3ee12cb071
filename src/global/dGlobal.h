#pragma once
// The comic product's global data module: the only one ever created. It adds
// the comic texts and grade names, the currency choice of the comic
// settings, the product's folders and the product's form and submission
// answers.
#include "global/dGlobalBase.h"

class TAsyncHTTPThread;
class TKVXCustomLabelList;


class TdmGlobal final : public TdmGlobalBase {
    Q_OBJECT
public:
    using TCloudSyncFactory = std::function<std::unique_ptr<TCloudSyncProcess>(bool silent)>;
    using TSubmitFactory = std::function<std::unique_ptr<TSubmitProcess>(QObject* ownerForm)>;

    // Creates the module and makes it the global one (dmGlobal).
    explicit TdmGlobal(QObject* owner);
    ~TdmGlobal() override;

    void UpdateStrings() override;
    std::unique_ptr<TCloudSyncProcess> CreateCloudSyncProcess(bool silent) override;
    void CreateDefaultFolders() override;
    TItemFormClass getLookupItemFormClass(const TLookupDataField* field) const override;
    TItemSelectionFormClass getLookupSelectionFromClass(const TLookupDataField* field) const override;
    // Submits the items; opens the submission page only after a submission
    // without error and only when it is an http or https address.
    void SubmitListToAlmanex(TDataRefList* list, QObject* form) override;

    // The subsystems that make these processes register them at start-up.
    static void SetCloudSyncFactory(TCloudSyncFactory factory);
    static void SetSubmitFactory(TSubmitFactory factory);
    // The indexed names (grades, key comics, label types, page qualities)
    // are read through LocalisedTexts.

    // --- Custom slab labels ---
    // The completion of a refresh, with an empty text when all went well.
    using TCustomLabelCallback = std::function<void(const QString& pLogMessage)>;

    // Fills the open collection's list from "customlabellist.xml" in the
    // local data folder; a missing file changes nothing.
    void LoadCustomLabelList(QString& pLogMessage);
    // Writes the list to the file; raises EAppError when it cannot.
    void SaveCustomLabelList();
    // Replaces the list by the labels of the XML text. An empty text, or one
    // that cannot be read, leaves the list as it was (the error goes to
    // pLogMessage).
    void BuildCustomLabelist(const QString& pXML, QString& pLogMessage);
    // Starts a download of the list unless one runs. Without callback it
    // waits for the result, at most kCustomLabelSyncWaitMs (or the wait set).
    void RefreshCustomLabelList(TCustomLabelCallback pCallBack);
    // A download's reply: the list, the file and the refresh time change
    // only when the reply is a readable list. A refresh that brings none
    // fills an empty list from the file.
    void CustomLabelListDownloaded(const QString& pResponse);
    bool CustomLabelRefreshRunning() const { return mCustomLabelThread != nullptr; }

    static QString CustomLabelListFileName();
    static QString CustomLabelListUrl();
    // Seconds each attempt of the background download may take.
    static constexpr int kCustomLabelTimeOut = 100;
    // The synchronous refresh (while a collection opens): a shorter time-out
    // per attempt and a bound on the whole wait.
    static constexpr int kCustomLabelSyncTimeOut = 10;
    static constexpr int kCustomLabelSyncWaitMs = 15000;
    void SetCustomLabelSyncWait(int milliseconds) { mCustomLabelSyncWaitMs = milliseconds; }

    // --- Submitting one item ---
    // The same as a list of that one item.
    void SubmitToAlmanex(TDataItem* item, QObject* form) override;

private:
    TKVXCustomLabelList* CustomLabelList() const;
    // The download thread has ended, with or without a reply.
    void CustomLabelThreadFinished(TAsyncHTTPThread* thread);
    void LoadCachedListWhenEmpty();
    bool ReadCustomLabelDocument(const QString& pXML, QString& pLogMessage, bool requireListRoot);

    TCustomLabelCallback mCustomLabelCallback;
    TAsyncHTTPThread* mCustomLabelThread = nullptr;
    int mCustomLabelSyncWaitMs = kCustomLabelSyncWaitMs;
};
