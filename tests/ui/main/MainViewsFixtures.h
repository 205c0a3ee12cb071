#pragma once
// A small book collection shown in the main window's views: items with a
// title, a publisher and a format, a field-set manager with a column, a
// sort and a folder preset, and the views over them.
#include "filters/cFieldListManager.h"
#include "model/cLookupItems.h"
#include "storage/BookFixtures.h"
#include "ui/main/cMainTreeModel.h"
#include "ui/main/cMainViews.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace ik::test {

struct TBookSpec {
    QString title;
    QString publisher; // empty: no publisher
    QString format;
    TCollectionStatus status = csInCollection;
};

// The views with the preset dialogs replaced: they record which manager was asked for.
class TTestMainViews : public TMainViews {
public:
    using TMainViews::TMainViews;
    std::vector<int> mManagersOpened;
    bool mManagerResult = false;
    int mFolderTreeRebuilds = 0;

    void RefreshCollectionTree() override
    {
        ++mFolderTreeRebuilds;
        TMainViews::RefreshCollectionTree();
    }

protected:
    bool OpenManagePresets(TListType, int use) override
    {
        mManagersOpened.push_back(use);
        return mManagerResult;
    }
    bool OpenSelectFields(TDataFieldRefList*, int, const QString&) override { return false; }
};

class MainViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        SetCurrentRoot(&mRoot);
        mManager.Initialize({kListTypeMain, kListTypeSection});
        mManager.LoadFromFolder(mDir.path() + QLatin1Char('/'));
        mViews = std::make_unique<TTestMainViews>();
        mViews->SetManagers(&mManager, nullptr);
        mViews->resize(900, 600);
    }
    void TearDown() override
    {
        mViews.reset();
        TDataSourceFree::WaitForAll();
        SetCurrentRoot(nullptr);
    }

    TDataField* Field(int id) { return mRoot.Field(id); }

    TTestBookItem* AddBook(const TBookSpec& spec)
    {
        TTestBookItem* item = mRoot.AddItem();
        item->Id();
        item->setValueFromStringForField(Field(BookFieldID::dfTitle), spec.title);
        if (!spec.publisher.isEmpty())
            item->SetPublisher(mRoot.PublisherList()->GetLookupItemByName(spec.publisher));
        if (!spec.format.isEmpty())
            item->SetFormat(static_cast<TSortLookupItem*>(mRoot.FormatList()->GetLookupItemByName(spec.format)));
        item->SetCollectionStatus(spec.status);
        return item;
    }
    // Seven books of three publishers and two formats; one without publisher.
    void AddSampleBooks()
    {
        AddBooks({{"Watchmen", "DC", "TPB"},
                  {"Batman", "DC", "Comic"},
                  {"Sandman", "DC", "Comic"},
                  {"Spawn", "Image", "Comic"},
                  {"X-Men", "Marvel", "Comic"},
                  {"Hulk", "Marvel", "TPB"},
                  {"Maus", "", "TPB"}});
    }
    void AddBooks(std::initializer_list<TBookSpec> specs)
    {
        for (const TBookSpec& spec : specs)
            AddBook(spec);
    }

    // One preset of the use with these fields, made the active one.
    TDataFieldRefList* UsePreset(int use, const QString& name, std::initializer_list<int> ids)
    {
        TDataFieldRefList* preset = mManager.AddNewFieldList(kListTypeMain, use);
        preset->SetName(name);
        preset->ClearAndFree();
        for (int id : ids) {
            if (auto* columns = dynamic_cast<TColumnFieldRefList*>(preset))
                columns->AddColumn(Field(id), 120);
            else if (auto* sort = dynamic_cast<TSortFieldRefList*>(preset))
                sort->AddSortField(Field(id), 1);
            else if (auto* group = dynamic_cast<TGroupFieldRefList*>(preset))
                group->AddGroupField(Field(id));
        }
        mManager.SetActiveFieldList(kListTypeMain, use, preset);
        return preset;
    }

    // Columns of the title and the publisher, sorted by title, folders of
    // the given fields (none: no folders), the tree shown or not.
    void ShowCollection(std::initializer_list<int> folderFields, bool treeShowing)
    {
        UsePreset(ftColumns, QStringLiteral("Titles"), {BookFieldID::dfTitle, BookFieldID::dfPublisher});
        UsePreset(ftSort, QStringLiteral("By title"), {BookFieldID::dfTitle});
        if (folderFields.size() > 0) {
            UsePreset(ftGroup, QStringLiteral("Folders"), folderFields);
            mViews->mGroupFieldPreset = 0;
        }
        mViews->mTreeShowing = treeShowing;
        mViews->SetRoot(&mRoot);
        mViews->show();
        mViews->RefreshListAndTree();
        QApplication::processEvents();
    }

    TMainTreeModel& List() { return *mViews->ListModel(); }
    TMainTreeModel& Tree() { return *mViews->TreeModel(); }

    // The child of the handle whose object shows this text.
    static TcxProviderRecordHandle* Child(TcxProviderRecordHandle* parent, const QString& text)
    {
        for (int i = 0; parent && i < parent->Count(); ++i)
            if (auto* item = dynamic_cast<TDataItem*>(parent->Items(i)->Item()); item && item->DisplayString() == text)
                return parent->Items(i);
        return nullptr;
    }
    // The captions of the handle's children made so far.
    static QStringList Captions(TcxProviderRecordHandle* parent)
    {
        QStringList captions;
        for (int i = 0; parent && i < parent->Count(); ++i)
            if (auto* item = dynamic_cast<TDataItem*>(parent->Items(i)->Item()))
                captions << item->DisplayString();
        return captions;
    }
    QStringList CurrentTitles() const
    {
        QStringList titles;
        for (TDataItem* item : *mViews->mCurrentList)
            titles << item->getValueAsStringByID(BookFieldID::dfTitle, false);
        return titles;
    }
    static QStringList Titles(const TDataRefList& list)
    {
        QStringList titles;
        for (TDataItem* item : list)
            titles << item->getValueAsStringByID(BookFieldID::dfTitle, false);
        return titles;
    }
    QStringList SelectedTitles()
    {
        TDataRefList selected(nullptr, nullptr);
        mViews->GetSelectedItems(selected, true, false);
        return Titles(selected);
    }
    void SelectInList(std::initializer_list<TcxProviderRecordHandle*> handles)
    {
        QTreeView* view = mViews->tlMain;
        view->selectionModel()->clear();
        for (TcxProviderRecordHandle* handle : handles)
            view->selectionModel()->select(List().IndexOf(handle),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TBookTexts mTexts;
    TTestBookRoot mRoot;
    QTemporaryDir mDir;
    TFieldListManager mManager;
    std::unique_ptr<TTestMainViews> mViews;
};

} // namespace ik::test
