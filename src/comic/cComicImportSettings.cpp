/*
 * Turns the text-import field ids of the open collection into one sample header line, looking up
 * each label at call time.
 */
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
    QStringList names;
    TRootItem* root = CurrentRoot();
    for (int fieldID : root ? root->TextImportFieldIDs() : std::vector<int>{})
        names << CurrentFieldName(fieldID);
    // The join supplies only the inner marks, so q goes at both ends; with no names the result is
    // "%q%q".
    return q + names.join(QStringLiteral("%q%d%q")) + q;
}
