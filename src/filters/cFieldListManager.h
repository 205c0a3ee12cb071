#pragma once
// The field-set manager: named presets of fields per use (columns, sort
// orders, folder levels, pre-filled fields) and per list type, the active
// choice of each use, the temporary quick-sort and quick-group lists, and
// the preset files in the user files folder.
//
// Ownership: a preset list owns its presets; the manager owns the preset
// lists and the quick lists. Active choices are plain references, and every
// operation that frees a preset first clears or re-points each choice that
// refers to it.
#include "model/cFieldRefs.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

enum TFieldListType : std::uint8_t {
    ftColumns = 0,
    ftSort = 1,
    ftGroup = 2,
    ftExportXSLColumns = 3,
    ftExportTextColumns = 4,
    ftExportIpodColumns = 5,
    ftPrintColumns = 6,
    ftExportXSLSort = 7,
    ftExportTextSort = 8,
    ftPrintSort = 9,
    ftReassignIndexSort = 10,
    ftMCESort = 11,
    ftFindDuplicatesColumns = 12,
    ftPrefill = 13,
};
inline constexpr int kFieldListTypeCount = 14;

// An ordered list of presets of one class; it owns them.
class TFieldListList {
public:
    int Count() const { return static_cast<int>(mFieldLists.size()); }
    TDataFieldRefList* getFieldList(int index) const;
    // Without regard to letter case; the last one when several match.
    TDataFieldRefList* getFieldListByName(const QString& name) const;
    int getFieldListIndex(const TDataFieldRefList* preset) const;
    TDataFieldRefList* AddFieldRefList(std::unique_ptr<TDataFieldRefList> preset);
    // Takes a preset out with its ownership; nil when it is not in the list.
    std::unique_ptr<TDataFieldRefList> ExtractFieldRefList(TDataFieldRefList* preset);
    // Frees every preset and empties the list.
    void Clear() { mFieldLists.clear(); }
    // Removes and frees the preset; nothing when it is not in the list.
    void DeleteFieldRefList(TDataFieldRefList* preset);
    void Move(int currentIndex, int newIndex);

private:
    std::vector<std::unique_ptr<TDataFieldRefList>> mFieldLists;
};

// One entry of a drop-down menu of presets; the window layer turns these
// into menu actions.
struct TFieldSetMenuItem {
    QString caption;
    int tag = 0;
    int groupIndex = 0;
    int imageIndex = -1;
    bool beginGroup = false;
    std::function<void()> onClick;
};
struct TFieldSetMenu {
    std::vector<TFieldSetMenuItem> items;
};

class TFieldListManager {
public:
    TFieldListManager();
    ~TFieldListManager();
    TFieldListManager(const TFieldListManager&) = delete;
    TFieldListManager& operator=(const TFieldListManager&) = delete;

    bool Initialized() const { return mInitialized; }
    void Initialize(const TListTypeSet& listTypeSet);
    const std::vector<TListType>& ListTypeArray() const { return mListTypeArray; }

    // Read and write every preset file of the user files folder of the
    // settings; the folder forms name it (with a trailing separator).
    void Load();
    void Save();
    void LoadFromFolder(const QString& folder);
    void SaveToFolder(const QString& folder);

    TFieldListList* GetFieldListList(TListType listType, int use) const;
    TFieldListList* GetColumnFieldListList(TListType listType) const;
    TFieldListList* GetSortFieldListList(TListType listType) const;
    TFieldListList* GetGroupFieldListList(TListType listType) const;
    TFieldListList* GetReassignFieldListList() const { return mReassignFields.get(); }
    TFieldListList* GetPrefillFieldListList() const { return mPrefillFields.get(); }

    // A new, empty, unnamed preset of the use's class; the caller owns it.
    static std::unique_ptr<TDataFieldRefList> NewFieldList(TListType listType, int use);
    TDataFieldRefList* AddNewFieldList(TListType listType, int use);
    void DeleteFieldRefList(TFieldListList* presetList, TDataFieldRefList* preset);

    void SetActiveFieldList(TListType listType, int use, TDataFieldRefList* preset);
    TDataFieldRefList* GetActiveFieldList(TListType listType, int use) const;

    TDataFieldRefList* GetActiveColumnFields(TListType listType) const;
    TDataFieldRefList* GetActiveSortFields(TListType listType) const;
    TDataFieldRefList* GetActiveGroupFields(TListType listType) const;
    TDataFieldRefList* GetExportXSLColumnFields(TListType listType) const;
    TDataFieldRefList* GetExportXSLSortFields(TListType listType) const;
    TDataFieldRefList* GetExportTextColumnFields(TListType listType) const;
    TDataFieldRefList* GetExportTextSortFields(TListType listType) const;
    TDataFieldRefList* GetExportIPodColumnFields(TListType listType) const;
    TDataFieldRefList* GetPrintColumnFields(TListType listType) const;
    TDataFieldRefList* GetPrintSortFields(TListType listType) const;
    TDataFieldRefList* GetFindDuplicatesolumnFields(TListType listType) const;
    TDataFieldRefList* GetMCESortFields(TListType listType) const;
    TDataFieldRefList* GetReassignIndexSortFields(TListType listType) const;
    TDataFieldRefList* GetPreffilFields() const;

    void SetActiveColumnFields(TListType listType, TDataFieldRefList* preset);
    void SetActiveSortFields(TListType listType, TDataFieldRefList* preset);
    void SetActiveGroupFields(TListType listType, TDataFieldRefList* preset);
    void SetExportXSLColumnFields(TListType listType, TDataFieldRefList* preset);
    void SetExportXSLSortFields(TListType listType, TDataFieldRefList* preset);
    void SetExportTextColumnFields(TListType listType, TDataFieldRefList* preset);
    void SetExportTextSortFields(TListType listType, TDataFieldRefList* preset);
    void SetExportIPodColumnFields(TListType listType, TDataFieldRefList* preset);
    void SetPrintColumnFields(TListType listType, TDataFieldRefList* preset);
    void SetPrintSortFields(TListType listType, TDataFieldRefList* preset);
    void SetFindDuplicatesColumnFields(TListType listType, TDataFieldRefList* preset);
    void SetMCESortFields(TListType listType, TDataFieldRefList* preset);
    void SetReassignIndexSortFields(TListType listType, TDataFieldRefList* preset);

    TSortFieldRefList* GetQuickSortFields(TListType listType, bool create);
    // The quick group list holds copies of the preset's entries, so that
    // deleting or reloading the preset never leaves it pointing at freed
    // entries.
    TGroupFieldRefList* SetQuickGroupFieldList(TDataFieldRefList* preset, TListType listType);
    void ClearQuickGroupFieldList();
    TGroupFieldRefList* QuickGroupFields() const { return mQuickGroupFields.get(); }

    // A user-defined field is deleted: its entries leave every column, sort
    // and folder preset of the list type, a quick-sort list holding it is
    // emptied and a quick group list holding it is cleared.
    void RemoveField(TListType listType, const TDataField* field);

    void InitFieldSetMenu(TFieldSetMenu* menu, TListType listType, int use,
                          const std::function<void(int tag)>& menuItemClick,
                          const std::function<void()>& manageItemClick, int selectedImageIndex) const;

    // The file prefix of a list type: "item" for the main items, "details"
    // and the number for the others.
    static QString FilePrefix(TListType listType);

private:
    // The twelve active choices, each one reference per list type position.
    enum TChoice : std::uint8_t {
        chColumns,
        chSort,
        chGroup,
        chExportXSLColumns,
        chExportXSLSort,
        chPrintColumns,
        chPrintSort,
        chMCESort,
        chExportTextColumns,
        chExportTextSort,
        chExportIPodColumns,
        chDuplicatesColumns,
        kChoiceCount
    };
    static int ChoiceOfUse(int use);
    int Position(TListType listType) const;
    TDataFieldRefList* Choice(int choice, TListType listType) const;
    void SetChoice(int choice, TListType listType, TDataFieldRefList* preset);
    // Clears or re-points every reference to the preset before it is freed.
    void ReplaceChoices(const TDataFieldRefList* preset, TDataFieldRefList* replacement);
    void LoadListType(const QString& folder, int position);
    void ReadFile(const QString& fileName, const QString& elementName, TFieldListList& presets,
                  TListType listType);
    void WriteFile(const QString& fileName, const QString& rootName, const QString& elementName,
                   const TFieldListList& presets, TListType listType, const std::vector<int>& choices) const;
    std::unique_ptr<TDataFieldRefList> DefaultPreset(TListType listType, int use) const;

    // A user-defined field leaving a list type leaves its presets and quick
    // lists of that type (RemoveField): the handle of that registration.
    int mUserFieldRemover = 0;
    bool mInitialized = false;
    TListTypeSet mListTypeSet;
    std::vector<TListType> mListTypeArray;
    std::vector<std::unique_ptr<TFieldListList>> mColumns;
    std::vector<std::unique_ptr<TFieldListList>> mSortFields;
    std::vector<std::unique_ptr<TFieldListList>> mGroupFields;
    std::unique_ptr<TFieldListList> mReassignFields;
    std::unique_ptr<TFieldListList> mPrefillFields;
    std::array<std::vector<TDataFieldRefList*>, kChoiceCount> mChoices;
    std::vector<std::unique_ptr<TSortFieldRefList>> mQuickSortFields;
    std::unique_ptr<TGroupFieldRefList> mQuickGroupFields;
};

// The program's field-set manager; null outside the program's run.
TFieldListManager* FieldListManager();
void SetFieldListManager(TFieldListManager* manager);

class TRootItem;
// Gives the collection root the manager's current pre-fill set as the set
// new items are filled from (whichever manager is current when one is made).
void InstallPrefillSetSource(TRootItem& root);
