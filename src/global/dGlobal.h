#pragma once
// The comic product's global data module: the only one ever created. It adds
// the comic texts and grade names, the currency choice of the comic
// settings, the product's folders and the product's form and submission
// answers.
#include "global/dGlobalBase.h"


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
};
