#pragma once
// Two collections compared comic by comic and field by field: every field of
// the collection's field list, each read as the text its own field makes of
// it, so that a round trip names the field it lost or changed. Comics are
// paired by their online hash.
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"

#include <QString>
#include <QStringList>
#include <set>

namespace ik::test {

// "hash field: left | right" for every field whose values differ, and
// "hash: missing" for a comic of left without a partner in right.
inline QStringList DifferingComicFields(TRootItem& left, TRootItem& right, const std::set<int>& ignoredFields = {})
{
    QStringList differences;
    TDataFieldList& fields = left.MetaInfo()->FieldList();
    TDataFieldList& rightFields = right.MetaInfo()->FieldList();
    for (int i = 0; i < left.ItemList()->Count(); ++i) {
        TDataItem* mine = left.ItemList()->getItem(i);
        const QString hash = mine->TesselHash();
        TDataItem* theirs = right.FindItemByHash(hash);
        if (!theirs) {
            differences << hash + QStringLiteral(": missing");
            continue;
        }
        for (int f = 0; f < fields.Count(); ++f) {
            TDataField* field = fields.getItem(f);
            const int id = field->GetID();
            TDataField* partner = rightFields.getField(id);
            if (ignoredFields.count(id))
                continue;
            // An XML reader gives line ends as LF: the same text either way.
            const auto text = [](TDataItem* item, TDataField* of) {
                return of ? item->getValueAsString(of, false).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                          : QStringLiteral("<no field>");
            };
            const QString a = text(mine, field);
            const QString b = text(theirs, partner);
            if (a != b)
                differences << QStringLiteral("%1 %2 (%3): %4 | %5").arg(hash, field->DefaultName()).arg(id).arg(a, b);
        }
    }
    if (left.ItemList()->Count() != right.ItemList()->Count())
        differences << QStringLiteral("counts: %1 | %2").arg(left.ItemList()->Count()).arg(right.ItemList()->Count());
    return differences;
}

} // namespace ik::test
