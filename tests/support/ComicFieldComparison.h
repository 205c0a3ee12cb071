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

// The comic fields a cloud round trip does not bring back as they left:
// those the cloud's item XML does not carry and those of each computer.
inline const std::set<int>& CloudUncarriedFields()
{
    static const std::set<int> fields = {
        1, 212,                            // the comic's number and change time here
        7, 8, 67, 147,                     // picture files here (covers travel as pictures)
        61,                                // links: only addresses travel, files are this computer's
        4, 68, 70,                         // the sort title is sent filled in; all creators is made from the credits
        107, 121, 123, 132, 137, 140, 145, 148, // not in the cloud's item XML
        100001, 100003, 100005, 1000003,   // user-defined fields
    };
    return fields;
}

} // namespace ik::test
