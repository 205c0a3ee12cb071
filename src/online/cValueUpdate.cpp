// Market value updates by grade and raw or slabbed, up to 1000 comics per
// request, the list worked from its end.
#include "online/cValueUpdate.h"

#include "comic/ComicFieldIDs.h"
#include "comic/cComic.h"
#include "comic/cComicValue.h"
#include "model/cRootItem.h"
#include "online/ChunkedUpdateRun.h"
#include "online/UpdateTexts.h"
#include "platform/http/HttpClient.h"
#include "services/FormatSettings.h"
#include "services/cComicPrefs.h"

#include <QtMath>
#include <cmath>

// Amounts are whole ten-thousandths of a currency unit, so 125000 divides to 12.5 and gives
// "12.5", or "12,5" where the decimal separator is a comma.
QString MoneyToReportText(std::int64_t amount)
{
    QString text = QString::number(double(amount) / 10000.0, 'g', 17);
    // Shortest form: the 'g' format already drops trailing zeros.
    if (text.contains(QLatin1Char('e')))
        text = QString::number(double(amount) / 10000.0, 'f', 4);
    return text.replace(QLatin1Char('.'), AppFormatSettings().decimalSeparator);
}

std::int64_t MoneyFromReportText(const QString& text)
{
    QString plain = text.trimmed();
    // Undoes the separator swap of MoneyToReportText. Only the decimal separator is handled: text
    // with thousands grouping does not parse and ends as 0.
    plain.replace(AppFormatSettings().decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Rounds instead of truncating, because the product of a parsed decimal can land just below
    // the whole number and would lose one ten-thousandth.
    return std::llround(value * 10000.0);
}

// --- TValueUpdate ---

std::unique_ptr<TTesselObject> TValueUpdate::CreateNew(TLogCallback logCallback) const
{
    return std::make_unique<TValueUpdate>(std::move(logCallback));
}

void TValueUpdate::AddToXmlNode(TXmlElement& element) const
{
    TComicIssueUpdate::AddToXmlNode(element);
    if (!mGrade.isEmpty())
        element.AppendChild(QStringLiteral("grade")).AppendText(mGrade);
    element.AppendChild(QStringLiteral("slabbed")).AppendText(mSlabbed ? QStringLiteral("1") : QStringLiteral("0"));
    element.AppendChild(QStringLiteral("valueold")).AppendText(MoneyToReportText(mValueOld));
    // The tag's spelling is part of the saved form: LoadFromXMLNode looks for exactly this text,
    // so change both or neither.
    element.AppendChild(QStringLiteral("valuediffrence")).AppendText(MoneyToReportText(mValueDifference));
    element.AppendChild(QStringLiteral("valuenew")).AppendText(MoneyToReportText(mValue));
    if (!mValueRibbon.isEmpty())
        element.AppendChild(QStringLiteral("valueribbon")).AppendText(mValueRibbon);
}

void TValueUpdate::LoadFromXMLNode(const TXmlElement& element)
{
    TComicIssueUpdate::LoadFromXMLNode(element);
    const auto text = [&element](const char* tag) { return element.FirstChildElement(QString::fromLatin1(tag)).Text(); };
    mGrade = text("grade");
    mSlabbed = text("slabbed") == QLatin1String("1");
    // Empty or unreadable money text loads as 0, and a difference of 0 keeps the update out of the
    // report.
    mValueOld = MoneyFromReportText(text("valueold"));
    mValueDifference = MoneyFromReportText(text("valuediffrence"));
    mValue = MoneyFromReportText(text("valuenew"));
    mValueRibbon = text("valueribbon");
}

// A changed comic is not always a row: the value must differ and the comic must have no current
// price of its own. That price is read at call time, so the answer can change after the run.
bool TValueUpdate::Reported() const
{
    const TComic* comic = Comic();
    return GetUpdated() && mValueDifference != 0 && comic && comic->CurrentPrice() <= 0;
}

bool TValueUpdate::UpdateItemFromValueNodeList(const TXmlElement& element)
{
    mUpdatedItemID = -1;
    TComic* comic = Comic();
    if (!comic)
        return false;
    // The load below overwrites the price in place, so the old state must be copied first, both
    // for the old value and for the change test.
    TComicValue before(comic->CovrPrice().Owner(), nullptr);
    before.CopyFrom(&comic->CovrPrice(), true, true);
    comic->CovrPrice().LoadFromXMLAlmanex(element);
    // Negative values count as 0 on both sides: going from -1 to 50000 gives a difference of
    // 50000, not 50001.
    mValue = std::max<std::int64_t>(0, comic->CovrPrice().Value());
    mValueOld = std::max<std::int64_t>(0, before.Value());
    mValueDifference = mValue - mValueOld;
    if (comic->CurrentPrice() <= 0)
        mValueRibbon = comic->getValueAsStringByID(ComicFieldID::dfCovrPrice, false);
    // Compares the whole price objects, not mValueDifference, so the comic can count as changed
    // while the difference is 0. Setting the id is what makes Updated() true.
    if (!comic->CovrPrice().IsEqual(&before)) {
        comic->MarkDirtyAndModify();
        mUpdatedItemID = comic->GetID();
        return true;
    }
    return false;
}

// --- TValueUpdateList ---

TValueUpdateList::TValueUpdateList(TLogCallback logCallback, QObject* ownerForm)
    : TComicUpdateList(std::move(logCallback), ownerForm)
{
}

void TValueUpdateList::CancelProcess()
{
    SharedHttpClient().Interrupt();
    TComicUpdateList::CancelProcess();
}

std::unique_ptr<TTesselUpdate> TValueUpdateList::CreateNew() const
{
    return std::make_unique<TValueUpdate>(mLogCallback);
}

// Can be lower than mUpdatedItems, which counts each changed comic, whether or not it is reported.
int TValueUpdateList::GetUpdatedValueCount() const
{
    int count = 0;
    for (const TTesselUpdate* update : mList)
        if (const auto* value = dynamic_cast<const TValueUpdate*>(update); value && value->Reported())
            ++count;
    return count;
}

void TValueUpdateList::BuildRequest(TKvxXmlStream& stream)
{
    TKVXAlmanexXML::WriteTesselXMLHeaderV2(stream, TKvxTesselAction::caCovrPriceValues);
    stream.WriteLine(QStringLiteral("<data>"));
    stream.WriteElement(QStringLiteral("currency"), ComicPrefs ? ComicPrefs->LocalCurrency() : QString());
    stream.WriteLine(QStringLiteral("<comiclist>"));
    // Takes updates off the back, so 2500 comics go out as 1000, 1000 and 500, the last of the
    // list first. A stop ends the loop early, but the closing tags are still written and the
    // untaken updates stay queued.
    for (int i = 0; i < kChunkSize && !mQueryList.empty() && !Stopped(); ++i) {
        TValueUpdate* update = mQueryList.back();
        mQueryList.pop_back();
        stream.WriteLine(QStringLiteral("<comic>"));
        stream.WriteElement(QStringLiteral("id"), QString::number(update->QZComicID()));
        stream.WriteElement(QStringLiteral("grade"), update->Grade());
        // "raw" is the inverse of slabbed; ProcessReply turns it back the same way.
        stream.WriteElement(QStringLiteral("raw"), update->Slabbed() ? QStringLiteral("0") : QStringLiteral("1"));
        stream.WriteLine(QStringLiteral("</comic>"));
    }
    stream.WriteLine(QStringLiteral("</comiclist>"));
    stream.WriteLine(QStringLiteral("</data>"));
    TKVXAlmanexXML::WriteTesselXMLFooterV2(stream);
}

TDataItem* TValueUpdateList::ProcessReply(const TXmlDocument* document)
{
    if (!document || Stopped())
        return nullptr;
    TDataItem* result = nullptr;
    const TXmlElement root = document->DocumentElement();
    for (const TXmlElement& element : root.ElementsByTagName(QStringLiteral("comic"))) {
        bool ok = false;
        int id = element.FirstChildElement(QStringLiteral("id")).Text().toInt(&ok);
        if (!ok)
            id = -1;
        const QString grade = element.FirstChildElement(QStringLiteral("grade")).Text();
        const bool slabbed = element.FirstChildElement(QStringLiteral("raw")).Text() == QLatin1String("0");
        const auto found = mById.find(id);
        if (found == mById.end())
            continue;
        for (TValueUpdate* update : found->second) {
            // The same comic may be listed in several grades, so the id alone is not enough; the
            // grade must come back as the identical text. An update already changed is passed
            // over, leaving the element to a later duplicate.
            if (update->Updated() || update->Grade() != grade || update->Slabbed() != slabbed)
                continue;
            if (update->UpdateItemFromValueNodeList(element))
                ++mUpdatedItems;
            result = update->UpdateItem();
            break;
        }
    }
    return result;
}

TDataItem* TValueUpdateList::UpdateCollection(bool /*linkOnly*/)
{
    mUpdatedItems = 0;
    SetMaxValue(GetCount());
    InitProcess();
    mQueryList.clear();
    mById.clear();
    for (TTesselUpdate* update : mList) {
        // The cast is unchecked: the list must hold only TValueUpdate objects, the kind CreateNew
        // makes.
        auto* value = static_cast<TValueUpdate*>(update);
        mQueryList.push_back(value);
        // The index covers the whole run, because BuildRequest has already taken an update off
        // mQueryList when its reply arrives.
        mById[value->QZComicID()].push_back(value);
    }
    TDataItem* result = nullptr;
    const TChunkedRunOutcome outcome = RunChunkedRequests(
        *this, [this] { return int(mQueryList.size()); }, [this](TKvxXmlStream& stream) { BuildRequest(stream); },
        [this, &result](const TXmlDocument& document) {
            result = ProcessReply(&document);
            // Progress is the total less what is still queued: with 2500 comics it shows 1000,
            // 2000, then 2500.
            UpdateProgressBar(GetCount() - int(mQueryList.size()));
        });
    mRunError = outcome.errorText;
    if (Stopped())
        mRunError = WithStoppedAtText(mRunError, outcome.answered, GetCount(), mUpdatedItems);
    // Called after a clean run too, with an empty text and a false error flag.
    if (mLogCallback)
        mLogCallback(mRunError, !mRunError.isEmpty(), outcome.errorCode);
    // Both hold plain pointers to updates in mList, so they are emptied before the run ends and
    // cannot outlive those updates.
    mQueryList.clear();
    mById.clear();
    ExitProcess();
    return result;
}
