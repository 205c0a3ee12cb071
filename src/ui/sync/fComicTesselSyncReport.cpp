/*
 * Fills the sync's change report with comic data: captions, sort order, cell texts and image
 * numbers. OpenForm builds the form on the stack and passes the three lists to the base form's
 * Execute, whose result it returns. The captions and GetChangeText share one column order, so a
 * column added to one must be added to the other.
 */
#include "ui/sync/fComicTesselSyncReport.h"

#include "comic/ComicFieldIDs.h"
#include "model/cData.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/cVellorPrefs.h"
#include "storage/cBookItemMetaInfo.h"
#include "sync/TesselSyncTexts.h"

#include <QTimer>

TfmComicTesselSyncReport::TfmComicTesselSyncReport(QWidget* owner) : TfmTesselSyncReport(owner)
{
    setObjectName(QStringLiteral("fmComicTesselSyncReport"));
}

std::function<void(TfmComicTesselSyncReport&)>& TfmComicTesselSyncReport::OnOpened()
{
    static std::function<void(TfmComicTesselSyncReport&)> hook;
    return hook;
}

bool TfmComicTesselSyncReport::OpenForm(TDataRefList* inserts, TDataRefList* deletes, TDataRefList* updates,
                                        bool toTessel, bool& changed, QWidget* owner)
{
    TfmComicTesselSyncReport form(owner);
    // The zero timer puts the hook off until an event loop runs. With the form as context, a
    // pending call is dropped if the form is destroyed first. The hook is tested again inside
    // because it may have been emptied in between.
    if (OnOpened())
        QTimer::singleShot(0, &form, [&form] {
            if (OnOpened())
                OnOpened()(form);
        });
    return form.Execute(inserts, deletes, updates, toTessel, changed);
}

QStringList TfmComicTesselSyncReport::ColumnCaptions() const
{
    QStringList captions{TesselSyncText("strColAction"), TesselSyncText("strColSeries"), TesselSyncText("strColIssue"),
                         TesselSyncText("strColPublisher")};
    // The fifth caption depends on the same setting that column 4 of GetChangeText tests.
    if (Prefs && Prefs->WriteTesselLog())
        captions << TesselSyncText("strColMatchFail");
    return captions;
}

void TfmComicTesselSyncReport::PrepareLists()
{
    TRootItem* root = CurrentRoot();
    TDataField* series = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(BookFieldID::dfSeries)
                                                  : nullptr;
    // With no collection or no series field, the lists keep the order they came in.
    if (!series)
        return;
    for (TDataRefList* list : {mDeleteList, mInsertList, mUpdateList})
        if (list)
            list->SortOnField(series, 1);
}

QString TfmComicTesselSyncReport::GetChangeText(int index, int column, TChangeKind kind, TDataRefList* list)
{
    // A negative index asks for the placeholder line: an empty list gives its text in column 1,
    // and other cells stay blank.
    if (index < 0 || !list)
        return list && list->Count() == 0 && column == 1 ? TesselSyncText("strNothingUpdate") : QString();
    if (index >= list->Count())
        return QString();
    TDataItem* item = list->getItem(index);
    item->SetMarked(true);
    switch (column) {
    case 0: {
        // The kind's number picks the key, so this array must follow the order of TChangeKind's
        // values.
        static const char* const kKeys[] = {"strRemove", "strAdd", "strUpdate"};
        return TesselSyncText(kKeys[kind]);
    }
    case 1:
        return item->getValueAsStringByID(BookFieldID::dfSeries, true);
    case 2:
        return item->getValueAsStringByID(ComicFieldID::dfIssue, true);
    case 3:
        return item->getValueAsStringByID(BookFieldID::dfPublisher, true);
    case 4:
        return Prefs && Prefs->WriteTesselLog() ? item->MatchFail() : QString();
    default:
        return QString();
    }
}

// Image numbers have their own order, addition 0, removal 1, update 2, so they are mapped by name
// and not taken from the kind's value.
int TfmComicTesselSyncReport::GetChangeImageIndex(TChangeKind kind)
{
    switch (kind) {
    case ckAddition:
        return 0;
    case ckUpdate:
        return 2;
    case ckRemoval:
        return 1;
    }
    return -1;
}
