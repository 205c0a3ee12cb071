// The comic root's simple list import: one comic a line of a
// semicolon-separated text file (series, issue, month, two-digit year,
// cover price, artist, publisher, notes).
#include "comic/cComicRoot.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicSection.h"
#include "model/cCredits.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cPartialDate.h"
#include "model/cPersonLookups.h"
#include "services/FormatSettings.h"
#include "services/TextUtils.h"
#include "storage/cBookLookups.h"

#include <QFile>
#include <QStringDecoder>
#include <array>
#include <cmath>

namespace {

enum TCsvField { cfSeries, cfIssue, cfMonth, cfYear, cfPrice, cfArtist, cfPublisher, cfNotes, cfCount };
using TCsvLine = std::array<QString, cfCount>;

// Takes the next field off the front of the rest of the line. A field that
// begins with a double quote may hold one semicolon of its own.
QString TakeField(QString& rest)
{
    const QChar quote = QLatin1Char('"');
    const QChar semicolon = QLatin1Char(';');
    qsizetype end = rest.indexOf(semicolon);
    if (end > 0 && rest.startsWith(quote) && rest.at(end - 1) != quote) {
        const qsizetype next = rest.indexOf(semicolon, end + 1);
        if (next >= 0)
            end = next;
    }
    QString field;
    if (end < 0) {
        field = rest;
        rest.clear();
    } else {
        field = rest.left(end);
        rest = rest.mid(end + 1);
    }
    if (field.size() >= 2 && field.startsWith(quote))
        field = field.mid(1, field.size() - 2);
    return field;
}

TCsvLine SplitLine(QString rest)
{
    TCsvLine fields;
    for (QString& field : fields)
        field = TakeField(rest);
    return fields;
}

// The file's lines: the encoding from a byte-order mark, else the system's.
QStringList ReadLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EAppError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EAppError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::System));
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A line break at the end closes the last line; it starts none.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int WholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

TMoney Price(const QString& text)
{
    double value = 0;
    if (!TryTextToFloat(text, AppFormatSettings().decimalSeparator, value))
        return kNoPrice;
    return AmountToMoney(value).value_or(kNoPrice);
}

// A year of 10 and above is of the 1900s, below 10 of the 2000s.
QString FourDigitYear(int twoDigitYear)
{
    return QString::number(twoDigitYear >= 10 ? 1900 + twoDigitYear : 2000 + twoDigitYear);
}

} // namespace

void TComicRoot::LoadFromCSV(const QString& fileName)
{
    std::vector<TCsvLine> lines;
    for (const QString& line : ReadLines(fileName))
        lines.push_back(SplitLine(line));

    ClearAndFree();
    // The values of the lines take their places in the pick lists once, at the end.
    TRootLookupListsBatch batch(this);
    auto* items = static_cast<TComicList*>(ItemList());
    for (const TCsvLine& line : lines) {
        auto* comic = static_cast<TComic*>(items->AddNew());
        items->SetItemIndex(comic);
        comic->MarkDirtyAndModify();
        TComicSection* main = comic->MainComicSection();

        main->SetSeries(SeriesList()->GetLookupItemByName(line[cfSeries]));
        comic->SetIssueNr(WholeNumber(line[cfIssue]));

        TPartialDate& date = comic->PublicationDate();
        date.Clear();
        // An empty year gives no date rather than the year 2000.
        if (!line[cfYear].trimmed().isEmpty()) {
            date.SetYear(YearList()->GetLookupItemByName(FourDigitYear(WholeNumber(line[cfYear]))));
            date.SetMonth(WholeNumber(line[cfMonth]));
        }

        comic->SetCoverPrice(Price(line[cfPrice]));

        TLookupItem* artist = CreditList()->GetLookupItemByName(line[cfArtist]);
        if (TCreditItem* credit = main->Credits().AddCredit(ComicFieldID::dfArtist, artist); credit && credit->Person())
            credit->Person()->GenerateSortName();

        comic->SetPublisher(PublisherList()->GetLookupItemByName(line[cfPublisher]));
        main->SetNotes(line[cfNotes]);
        comic->SetReadTimes(1);
        main->SetMyRating(0);
    }
}
