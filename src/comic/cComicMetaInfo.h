#pragma once
// The field registry of a comic collection: the book registry with the
// comic fields, the groups Value, Comic and Internal, the comic pick lists
// and the comic defaults of the column, folder, sort and pre-fill presets
// and of the quick search. Every id and identifier is stored in files,
// presets and filters, so each is fixed.
#include "storage/cBookItemMetaInfo.h"

class TComicMetaInfo : public TBookItemMetaInfo {
public:
    // The owner is the comic root, whose pick lists must exist by now.
    explicit TComicMetaInfo(TDataObject* owner);

    void Init() override;
    // Names after a language change: the book names first, then the comic
    // fields, value names, groups and pick lists. The group list is rebuilt
    // in the order Init made it, so every field keeps its group.
    void Localize() override;
    // The credit roles in the order the credit editors show them (23 fields).
    void GetCreditList(TDataRefList& list) override;
    // The list infos of series, publisher, characters and credit persons.
    QString DefaultMainGroupFields() override;
    // The four fixed user fields (53 to 56) and the pick lists of the two
    // person fields, which files older than base version 240 still hold;
    // they exist only while such a file is read.
    void AddOldUserDefinedFieldsToFieldList() override;
    // Skips what is not there, so it may run after a partial read.
    void RemoveOldUserDefinedFieldsFromFieldList() override;

    // The host-independent part of the suggestion service's address.
    static QString SuggestionURL();

private:
    void InitComicFields();
    void AddComicFields(int main, int personal, int images, int credits, int value, int comic);
    void AddInternalFields();
    void AddComicPickLists();
    void SetComicPresets();
    void LocalizeComicFields();
    void LocalizeComicPickLists();
    void RemoveField(int fieldID);
    void RemoveListInfoOf(int fieldID);
};
