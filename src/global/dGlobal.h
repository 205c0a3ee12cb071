#pragma once
// The comic product's global data module: the only one ever created. It adds
// the comic texts and grade names, the currency choice of the comic
// settings, the product's folders and the product's form and submission
// answers.
#include "global/dGlobalBase.h"

#include <array>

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
    // The book module's table, whose condition names the grade names use;
    // without one the English condition names are used.
    static void SetBookLanguageTable(const TLangTable* table);

    // Grade names by the comic's grade value 0..31; empty outside.
    QString ComicGradeName(int grade) const;
    QString KeyComicName(int level) const;
    QString LabelTypeName(int index) const;
    QString PageQualityName(int index) const;

private:
    QString ConditionText(const char* name) const;
    void BuildGradeNames();

    std::array<QString, 32> mGradeNames;
    std::array<QString, 3> mKeyNames;
};
