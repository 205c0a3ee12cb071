/*
 * Gives each test its own root, temporary folder and preset manager, and helpers that build
 * presets or reduce them to plain vectors for comparison. SetUp initializes the manager for comics
 * and stories and then loads from the folder, before the test body runs. AddPreset asks the
 * manager for a preset and fills it, while FieldIDs and Names read presets back in their stored
 * order.
 */
#pragma once
// A field-set manager with the default presets of the filter test root, for
// the preset windows and their logic. The root takes stories as its details
// list, so story presets may offer comic fields.
#include "filters/FilterFixtures.h"
#include "filters/cFieldListManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ik::test {

class TPresetTestRoot : public TFilterTestRoot {
public:
    int GetDetailsListtype() override { return kListTypeSection; }
};

class PresetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(mDir.isValid());
        mManager.Initialize({kListTypeMain, kListTypeSection});
        mManager.LoadFromFolder(mDir.path() + QLatin1Char('/'));
    }
    TDataField* Field(int id) { return mRoot.MetaInfo()->FieldList().getField(id); }
    // A null preset gives an empty vector instead of a crash.
    static std::vector<int> FieldIDs(const TDataFieldRefList* preset)
    {
        std::vector<int> ids;
        for (int i = 0; preset && i < preset->Count(); ++i)
            ids.push_back(preset->getItem(i)->Field()->RawID());
        return ids;
    }
    static std::vector<QString> Names(const TFieldListList* presets)
    {
        std::vector<QString> names;
        for (int i = 0; presets && i < presets->Count(); ++i)
            names.push_back(presets->getFieldList(i)->name());
        return names;
    }
    TDataFieldRefList* AddPreset(TListType listType, int use, const QString& name, std::initializer_list<int> ids)
    {
        TDataFieldRefList* preset = mManager.AddNewFieldList(listType, use);
        preset->SetName(name);
        // Clears whatever a new preset may start with, so it ends up with just the given ids in
        // the given order.
        preset->ClearAndFree();
        for (int id : ids) {
            // The kind of preset requested decides its class, and each class has its own add call.
            // A preset of another class stays empty.
            if (auto* columns = dynamic_cast<TColumnFieldRefList*>(preset))
                columns->AddColumn(Field(id), 100);
            else if (auto* sort = dynamic_cast<TSortFieldRefList*>(preset))
                sort->AddSortField(Field(id), 1);
            else if (auto* group = dynamic_cast<TGroupFieldRefList*>(preset))
                group->AddGroupField(Field(id));
        }
        return preset;
    }

    // Declared first and so destroyed last: the manager goes before the folder and the root.
    TPresetTestRoot mRoot;
    QTemporaryDir mDir;
    TFieldListManager mManager;
};

} // namespace ik::test
