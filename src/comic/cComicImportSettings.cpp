#include "comic/cComicImportSettings.h"

#include "comic/ComicFieldIDs.h"
#include "model/cRootItem.h"
#include "storage/cBookItemMetaInfo.h"

namespace {

QString CurrentFieldName(int fieldID)
{
    TRootItem* root = CurrentRoot();
    TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
    return field ? field->Label_() : QString();
}

} // namespace

QString TComicImportSettings::getImportFormat()
{
    const QString q = QStringLiteral("%q");
    const QString separator = QStringLiteral("%q%d%q");
    return q + CurrentFieldName(BookFieldID::dfSeries) + separator + CurrentFieldName(BookFieldID::dfIssueNr) +
           separator + CurrentFieldName(ComicFieldID::dfIssueExt) + separator +
           CurrentFieldName(BookFieldID::dfPublisher) + q;
}
