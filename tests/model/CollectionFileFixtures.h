#pragma once
// A product root that stores itself in collection files like the comic one
// ("Comic", application version 2341, wide strings), and hand-built files of any version laid out block by block as the
// reader takes them.
#include "model/ModelFixtures.h"
#include "model/cLoans.h"
#include "support/RecordBytes.h"

#include <QBuffer>
#include <QStringList>
#include <QtEndian>
#include <vector>

namespace ik::test {

inline constexpr int kFileAppVersion = 2341;

// An item stored as the products store theirs: the base record (with the
// user-defined values), then its own value.
class TFileItem : public TTestItem {
public:
    using TTestItem::TTestItem;
    void SaveToStream(TCryptWriter& writer) override
    {
        TDataItem::SaveToStream(writer);
        writer.WriteStringCrypted(mTitle);
    }
    void LoadFromStream(TCryptReader& reader, int baseVersion, int appVersion) override
    {
        TDataItem::LoadFromStream(reader, baseVersion, appVersion);
        mTitle = reader.ReadStringCrypted();
    }
};

class TFileItemList : public TMainDataList {
public:
    using TMainDataList::TMainDataList;
    TDataItem* AddNew() override
    {
        auto item = std::make_unique<TFileItem>(mOwner, this);
        TDataItem* raw = item.get();
        AddOwned(std::move(item));
        return raw;
    }
};

class TFileRoot : public TTestRoot {
public:
    TFileRoot()
    {
        mItemList = std::make_unique<TFileItemList>(this, this);
    }
    QString GetAppStr() override { return QStringLiteral("Comic"); }
    int GetAppDbVersion() override { return kFileAppVersion; }
    QString GetProgramName() override { return QStringLiteral("Inkvault"); }

    TLoanInfo* AddLoan(TDataItem* item, double returnDate)
    {
        auto* loan = static_cast<TLoanInfo*>(LoanList().AddNew());
        loan->SetItem(item);
        loan->Return(returnDate);
        return loan;
    }
};

// Makes a root the open collection for as long as it lives.
struct TCurrentRootScope {
    explicit TCurrentRootScope(TRootItem& root) { SetCurrentRoot(&root); }
    ~TCurrentRootScope() { SetCurrentRoot(nullptr); }
};

// The content of a hand-built file; the defaults make a small valid one.
struct TFileContent {
    struct TCollection {
        int id;
        QString name;
    };
    struct TItem {
        int id;
        QString title;
    };
    struct TLoan {
        int id;
        int itemID;
        int returnDate;
    };

    int base = 340;
    int app = kFileAppVersion;
    QString brand = QString::fromLatin1(kCollectionFileBrand);
    QString appString = QStringLiteral("Comic");
    int revision = 7;
    int nextUserDefinedID = 100500;
    QString guid = QStringLiteral("{A0000000-0000-0000-0000-00000000000A}");
    int usn = 12;
    int userID = 34;
    int clearCount = 2;
    QStringList syncDeleteList = {QStringLiteral("h1"), QString(), QStringLiteral("h2")};
    std::vector<TCollection> collections = {{0, QStringLiteral("Main")}, {1, QStringLiteral("Wishes")}};
    int activeCollection = 1;
    std::vector<TItem> items = {{3, QStringLiteral("Alpha")}, {5, QStringLiteral("Beta")}};
    int nextIndex = 9;
    std::vector<TLoan> loans = {{1, 3, 0}, {2, 99, 0}};
    QByteArray trailer; // after the loans: the obsolete image of 150..169

    // The bytes, block by block with the reader's version gates.
    QByteArray Bytes() const
    {
        const int b = base;
        QByteArray out;
        const auto add = [&](const auto& fill) {
            TRecordBytes part(b, app);
            fill(part);
            out += part.Bytes();
        };
        add([&](TRecordBytes& r) {
            r.Plain(brand).Plain(appString).Int(b).Int(app);
            if (b > 229)
                r.Int(revision);
            if (b > 239)
                r.Int(nextUserDefinedID);
            if (b >= 280) {
                r.Str(guid).Int(usn).Int(userID).Int(clearCount).ListBegin();
                for (const QString& hash : syncDeleteList)
                    r.Str(hash);
                r.ListEnd();
            }
            if (b > 309) {
                r.ListBegin();
                for (const TCollection& c : collections)
                    r.Int(c.id).Int(c.id).Str(c.name).Str(QStringLiteral("KVX-%1").arg(c.id));
                r.ListEnd().Int(activeCollection);
            }
            if (b < 110)
                r.Int(40);
            r.ListBegin().ListEnd(); // field renames
            r.ListBegin().ListEnd(); // the loaners, the registry's one stored pick list
            if (b > 239)
                r.ListBegin().ListEnd().ListBegin().ListEnd(); // user-defined lists and fields
        });
        if (b < 110 || b == 110 || b == 120) {
            out += ObsoleteDate();
            add([&](TRecordBytes& r) {
                r.ListBegin().Str(QStringLiteral("old")).Int(1);
                if (b == 110 || b == 120)
                    r.Int(2);
                r.ListEnd();
            });
        }
        add([&](TRecordBytes& r) {
            r.ListBegin();
            for (const TItem& item : items)
                r.BaseRecord(item.id).Str(item.title);
            r.ListEnd();
            if (b == 110 || b == 120)
                r.Int(40);
            if (b > 109)
                r.Int(nextIndex);
            if (b > 129) {
                r.ListBegin();
                for (const TLoan& loan : loans) {
                    // Loan date, return date, days, no loaner, no note.
                    r.BaseRecord(loan.id).Int(loan.itemID).Int(40000).Int(loan.returnDate).Int(0).Int(-1);
                    r.Str(QString());
                }
                r.ListEnd();
            }
        });
        return out + trailer;
    }

    static QByteArray ObsoleteDate()
    {
        QByteArray date(1, static_cast<char>(TValueType::vaDate));
        date += QByteArray(8, '\0');
        return date;
    }
    // A small Windows bitmap as the files of base versions 150 to 169 end.
    static QByteArray Bitmap()
    {
        QByteArray bmp("BM");
        char size[4];
        qToLittleEndian<quint32>(30, size);
        bmp.append(size, 4);
        bmp += QByteArray(24, '\x01');
        return bmp;
    }
};

// Reads the bytes into the root as a collection file named fileName.
inline TRootItem::TLoadResult LoadBytes(TRootItem& root, const QByteArray& bytes,
                                        const QString& fileName = QStringLiteral("/tmp/Comics.ikv"))
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TCryptReader reader(buffer);
    root.ClearAndFree();
    root.SetFileName(fileName);
    TRootItem::TLoadResult result;
    root.LoadRootFromStream(reader, result);
    return result;
}

inline QByteArray SavedBytes(TRootItem& root)
{
    return WrittenBytes([&](TCryptWriter& writer) {
        if (!root.SaveRootToStream(writer))
            throw EDataWrite(QStringLiteral("not saved"));
    });
}

} // namespace ik::test
