#pragma once
// A comic main window over a few comics, shown until its first layout is
// done and closed without questions, with the managers the program keeps
// for its whole run.
#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "comic/cComicSection.h"
#include "filters/cFieldListManager.h"
#include "filters/cFilterManager.h"
#include "platform/registry/Registry.h"
#include "services/cComicPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "storage/cBookLookups.h"
#include "ui/main/cMainViews.h"
#include "ui/main/fMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <functional>
#include <memory>

namespace ik::test {

struct TComicRow {
    QString series;
    int issue = 0;
    QString title;
};

// The window with its comics added before the first show.
template <class TForm = TfmMain>
class TComicWindowOf {
public:
    // Each window starts a new collection with the quick search over all
    // fields; the setup changes the settings before the window reads them.
    explicit TComicWindowOf(const std::vector<TComicRow>& comics, const std::function<void()>& setup = {})
    {
        CreateGlobalPrefs();
        // A program left read-only by an earlier test would open the collection so.
        if (Prefs->AppReadOnly()) {
            Prefs->Ini().WriteBool(QStringLiteral("Settings"), QStringLiteral("ReadOnly"), false);
            FreeGlobalPrefs();
            CreateGlobalPrefs();
        }
        Prefs->SetCurrentDatabaseFilename(QString());
        Prefs->SetQuickSearchFieldID(-1);
        if (setup)
            setup();
        SetFilterManager(&mFilters);
        SetFieldListManager(&mFieldLists);
        mForm = std::make_unique<TForm>();
        for (const TComicRow& row : comics)
            AddComic(row);
        mForm->show();
        QElapsedTimer timer;
        timer.start();
        while (mForm->LayoutInitializeCount() == 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
    }
    // The window's settings are forgotten at the end unless a later window
    // of the test is to read them.
    ~TComicWindowOf()
    {
        Close();
        SetFieldListManager(nullptr);
        SetFilterManager(nullptr);
        if (mKeepSettings)
            return;
        CreateGlobalPrefs();
        Prefs->Ini().EraseSection(QStringLiteral("fmMain"));
        Prefs->Ini().EraseSection(QStringLiteral("FilterPanel"));
        Prefs->SetQuickSearchFieldID(-1);
        FreeGlobalPrefs();
    }
    void KeepSettings() { mKeepSettings = true; }
    void Close()
    {
        if (!mForm)
            return;
        mForm->SetUnattendedClose(true);
        mForm->close();
        mForm.reset();
    }

    TComic* AddComic(const TComicRow& row)
    {
        auto& root = static_cast<TComicRoot&>(*mForm->Root());
        auto* comic = static_cast<TComic*>(root.ItemList()->AddNew());
        if (!row.series.isEmpty())
            comic->MainComicSection()->SetSeries(root.SeriesList()->GetLookupItemByName(row.series));
        comic->SetIssueNr(row.issue);
        comic->MainComicSection()->SetTitle(row.title);
        comic->ReleaseSearchString();
        return comic;
    }

    TForm& operator*() const { return *mForm; }
    TForm* operator->() const { return mForm.get(); }
    TFilterManager& Filters() { return mFilters; }
    TFieldListManager& FieldLists() { return mFieldLists; }
    // The comics the list shows now.
    int ListCount() const
    {
        QAbstractItemModel* model = mForm->Views()->tlMain->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        return model->rowCount();
    }
    QStringList ListRows() const
    {
        QAbstractItemModel* model = mForm->Views()->tlMain->model();
        QStringList rows;
        for (int row = 0; row < ListCount(); ++row)
            rows << model->index(row, 0).data().toString() + QLatin1Char('|') + model->index(row, 1).data().toString();
        return rows;
    }

private:
    TFilterManager mFilters;
    TFieldListManager mFieldLists;
    std::unique_ptr<TForm> mForm;
    bool mKeepSettings = false;
};

using TComicWindow = TComicWindowOf<>;

} // namespace ik::test
