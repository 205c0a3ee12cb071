#pragma once
// The editable copies of the collection's user-defined fields that the
// user-defined fields editor works on, and the one pass that applies them:
// values of removed fields go, values of fields that left an item's list go,
// values of retyped fields are converted, then the field registry follows.
// Nothing here touches the collection before Apply.
#include "model/cData.h"
#include "model/cUserDefined.h"

#include <QString>
#include <memory>
#include <vector>

class TMetaInfo;
class TProcess;
class TRootItem;

// Whether changing a field from one type to another may lose stored values.
bool TypeChangeLosesData(TUserFieldType from, TUserFieldType to);
// "string", "lookup", ... by type.
QString UserFieldTypeName(TUserFieldType type);
// How many list types the set holds.
int ListTypeCount(const TListTypeSet& listTypes);

struct TUserDefinedFieldDefinition {
    explicit TUserDefinedFieldDefinition(TUserDefinedField* field) : mField(field) {}

    TUserDefinedField* mField; // nil for a field added in this editor
    bool mDeleted = false;
    bool mModified = false;
    bool mAdded = false;
    int mIndex = 0;
    QString mCaption;
    TListTypeSet mListTypes;
    TUserFieldType mFieldType = ftString;
    QString mDefaultValue;
    int mKey = 0; // names the definition in the editor (the field's id, or negative for a new one)
};

class TUserFieldDefinitions {
public:
    using TDefinition = TUserDefinedFieldDefinition;

    // One definition per user field of the registry, in its order.
    void Load(TMetaInfo& registry);
    const std::vector<std::unique_ptr<TDefinition>>& All() const { return mDefinitions; }
    TDefinition* Find(int key) const;
    // The definitions not removed, in the editor's order: more list types
    // first, then those of the main list, then by index.
    std::vector<TDefinition*> Sorted() const;
    static bool ComesBefore(const TDefinition& a, const TDefinition& b);

    // A new field of the type for the list types (the main list when empty).
    TDefinition& Add(TUserFieldType type, TListTypeSet listTypes);
    // Another definition, removed ones included, already has that name.
    bool NameTaken(const TDefinition& definition, const QString& name) const;
    // False (nothing changed) when the name is taken.
    bool Rename(TDefinition& definition, const QString& name);
    // The user is warned before this type change.
    static bool TypeChangeWarns(const TDefinition& definition, TUserFieldType newType);
    void ChangeType(TDefinition& definition, TUserFieldType newType);
    void SetDefault(TDefinition& definition, const QString& storedValue);
    void SetListTypes(TDefinition& definition, const TListTypeSet& listTypes);
    void Remove(TDefinition& definition);
    // Gives the definitions these indexes, in this order.
    void Renumber(const std::vector<TDefinition*>& order);
    bool AnyChange() const;

    // What applying would do.
    struct TPlan {
        std::vector<TDefinition*> deleted;
        std::vector<TDefinition*> listTypeChanges;
        std::vector<TDefinition*> typeChanges;
        int dataLosingChanges = 0;
        bool NeedsConfirmation() const { return !deleted.empty() || dataLosingChanges > 0; }
    };
    TPlan Plan(const TMetaInfo& registry) const;
    // How many stored values of the collection's items and stories the plan drops.
    static int LostValues(TRootItem& root, const TPlan& plan);
    // Converts or removes the values of every item and story (one progress
    // step per item), then brings the registry in line with the definitions.
    void Apply(TRootItem& root, const TPlan& plan, TProcess* progress);

private:
    std::vector<std::unique_ptr<TDefinition>> mDefinitions;
    int mNextNewKey = -1;
};
