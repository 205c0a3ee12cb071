/*
 * Turns the upload list held by the base form into the texts of a cover report, one list entry per
 * row. OpenForm is the way in: it builds the form on the stack, queues the optional hook and hands
 * the list to Execute, which returns when the dialog closes. While it is open, the base form's
 * model asks GetCoverText for the cells it shows.
 */
#include "ui/sync/fUploadComicCoversReport.h"

#include "comic/ComicFieldIDs.h"
#include "model/cData.h"
#include "storage/cBookItemMetaInfo.h"
#include "sync/TesselSyncTexts.h"

#include <QFileInfo>
#include <QTimer>

TfmUploadComicCoversReport::TfmUploadComicCoversReport(QWidget* owner) : TfmUploadReport(owner)
{
    setObjectName(QStringLiteral("fmUploadComicCoversReport"));
}

std::function<void(TfmUploadComicCoversReport&)>& TfmUploadComicCoversReport::OnOpened()
{
    static std::function<void(TfmUploadComicCoversReport&)> hook;
    return hook;
}

bool TfmUploadComicCoversReport::OpenForm(TDataRefList* uploads, QWidget* owner)
{
    TfmUploadComicCoversReport form(owner);
    // The timer fires once the dialog's event loop runs, so the hook meets an open form. It is
    // tested again there because it may have been cleared since.
    if (OnOpened())
        QTimer::singleShot(0, &form, [&form] {
            if (OnOpened())
                OnOpened()(form);
        });
    return form.Execute(uploads);
}

QStringList TfmUploadComicCoversReport::ColumnCaptions() const
{
    return {TesselSyncText("strColSeries"), TesselSyncText("strColIssue"), TesselSyncText("strColPublisher"),
            TesselSyncText("strColCover")};
}

QString TfmUploadComicCoversReport::GetCoverText(int row, int column)
{
    TDataRefList* list = UploadList();
    if (!list || row < 0 || row >= list->Count())
        return column == 1 ? TesselSyncText("strNothingUpload") : QString();
    TDataItem* item = list->getItem(row);
    // Columns count from 1 because 0 holds the check box; caption 0 therefore belongs to case 1,
    // and both orders must change together.
    switch (column) {
    case 1:
        return item->getValueAsStringByID(BookFieldID::dfSeries, true);
    case 2:
        return item->getValueAsStringByID(ComicFieldID::dfIssue, true);
    case 3:
        return item->getValueAsStringByID(BookFieldID::dfPublisher, true);
    case 4:
        return QFileInfo(item->getValueAsStringByID(BookFieldID::dfCoverFront, true)).fileName();
    default:
        return QString();
    }
}
