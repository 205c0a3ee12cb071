/*
 * Supplies the wording, money format, icons and file paths used by the report windows. Texts are
 * looked up by key in a built-in English table and passed through LangText, and amounts go through
 * ComicCurrencyText before a sign is put in front. Icons are painted in code by free functions,
 * and TReportIconCache keeps their results so that filling many rows does not paint them again.
 * Apart from that cache and the text table, nothing is kept between calls; field labels and the
 * report folder are read afresh from the open collection and the settings.
 */
#include "ui/add/UpdateReportTexts.h"

#include "comic/cComicValue.h"
#include "model/cDataFields.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "services/cVellorPrefs.h"
#include "ui/add/AddScreenTexts.h"

#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

// A key missing from the table serves as its own default text, so a mistyped key shows up on
// screen as the key. Places such as "%d" and "%s" are returned unfilled; the caller has to fill
// them.
QString UpdateReportText(const char* key)
{
    // Built on the first call and kept for the life of the program.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("strOldValue"), QStringLiteral("Old Value")},
        {QStringLiteral("strNewValue"), QStringLiteral("New Value")},
        {QStringLiteral("strValueChange"), QStringLiteral("Change")},
        {QStringLiteral("strUpdateTotals"), QStringLiteral("Update totals")},
        {QStringLiteral("strCollectionTotals"), QStringLiteral("Collection totals")},
        {QStringLiteral("strWishListTotals"), QStringLiteral("Wish list totals")},
        {QStringLiteral("strCovrPriceCaption"), QStringLiteral("%d comic values were updated.")},
        {QStringLiteral("strUpdatedValues"), QStringLiteral("Updated Values")},
        {QStringLiteral("strUpdatedKeyInfo"), QStringLiteral("Updated Key Info")},
        {QStringLiteral("strUpdated"), QStringLiteral("%d comics were updated.")},
        {QStringLiteral("strCategory"), QStringLiteral("Category")},
        {QStringLiteral("strKeyReason"), QStringLiteral("Reason")},
        {QStringLiteral("strTotalMajor"), QStringLiteral("Total major keys:")},
        {QStringLiteral("strTotalMinor"), QStringLiteral("Total minor keys:")},
        {QStringLiteral("strKeyPrefsCaption"), QStringLiteral("Update Key Info")},
        {QStringLiteral("strDownloadKeyInfo"), QStringLiteral("Download Key Comic information")},
        {QStringLiteral("strOverrideKeyInfo"), QStringLiteral("Allow replace/clear")},
        {QStringLiteral("strKeyDownloadNo"), QStringLiteral("Don't download")},
        {QStringLiteral("strKeyDownloadMajor"), QStringLiteral("Major keys only")},
        {QStringLiteral("strKeyDownloadMajorMinor"), QStringLiteral("Major and minor keys")},
        {QStringLiteral("strKeyOverrideNo"), QStringLiteral("Only fill empty values")},
        {QStringLiteral("strKeyOverrideReplace"), QStringLiteral("Replace local values")},
        {QStringLiteral("strKeyOverrideReplaceClear"), QStringLiteral("Replace and clear local values")},
        {QStringLiteral("strMissingComics"), QStringLiteral("Missing comics")},
        {QStringLiteral("strOwned"), QStringLiteral("Owned")},
        {QStringLiteral("strMissing"), QStringLiteral("Missing")},
        {QStringLiteral("strMissingIssues"), QStringLiteral("Missing Issues")},
        {QStringLiteral("strSearching"), QStringLiteral("Searching...")},
        {QStringLiteral("strNoResults"), QStringLiteral("No missing issues found.")},
        {QStringLiteral("strOpenAddComics"), QStringLiteral("Add")},
        {QStringLiteral("strHideSeries"), QStringLiteral("Hide")},
        {QStringLiteral("strHideYesNo"), QStringLiteral("Hide the series %s from this report?")},
        {QStringLiteral("strOneIssue"), QStringLiteral("1 issue")},
        {QStringLiteral("strIssues"), QStringLiteral("%d issues")},
        {QStringLiteral("strFilterSeries"), QStringLiteral("Filter series...")},
        {QStringLiteral("strShowVariants"), QStringLiteral("Show variants")},
        {QStringLiteral("strShowUnreleased"), QStringLiteral("Show unreleased")},
        {QStringLiteral("strShowOnOrder"), QStringLiteral("Show \"On Order\"")},
        {QStringLiteral("strCompactList"), QStringLiteral("Compact list")},
        {QStringLiteral("strSortIssues"), QStringLiteral("Sort issues:")},
        {QStringLiteral("strExportToText"), QStringLiteral("Export to Text")},
        {QStringLiteral("strClose"), QStringLiteral("Close")},
    };
    const QString name = QString::fromLatin1(key);
    return LangText(name, texts.value(name, name));
}

QString FormatReportValue(std::int64_t amount)
{
    // The reports put a fall's sign before the currency, and show none for
    // a fall that rounds to nothing.
    const QString magnitude = ComicCurrencyText(amount < 0 ? -amount : amount, 0);
    // Comparing the finished texts, not the numbers, leaves the rounding rule to ComicCurrencyText
    // alone.
    return amount < 0 && magnitude != ComicCurrencyText(0, 0) ? QLatin1Char('-') + magnitude : magnitude;
}

QString FormatReportDelta(std::int64_t amount)
{
    // The sign is chosen here and FormatReportValue gets an amount above zero, so it cannot add a
    // second sign. Zero is shown without one.
    if (amount > 0)
        return QLatin1Char('+') + FormatReportValue(amount);
    if (amount < 0)
        return QLatin1Char('-') + FormatReportValue(-amount);
    return FormatReportValue(0);
}

QIcon CollectionStatusIcon(TCollectionStatus status)
{
    // The program's status colours, as the lists and the add screen show them.
    const QColor color = CollectionStatusColor(status);
    // A status without a valid colour gets a null icon, so nothing is painted for it.
    if (!color.isValid())
        return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // A circle of 10 pixels starting at 3 leaves 3 pixels free on each side of the 16 pixel
    // picture.
    painter.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pixmap);
}

// Draws a key lying on its side: a ring, a shaft to the right and teeth pointing down. Minor keys
// are grey with one tooth, major keys gold with two, so they differ by shape as well as colour.
QIcon KeyLevelIcon(int level)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    // No key still gives a transparent 20 pixel picture, not a null icon, so it keeps the size of
    // the other key icons.
    if (level <= 0)
        return QIcon(pixmap);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = level >= 2 ? QColor(0xE5, 0xB1, 0x3A) : QColor(0x9E, 0xA7, 0xB0);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    // The ring spans 2 to 11 across and 5 to 14 down, so its middle is at 9.5, the height at which
    // the shaft leaves it.
    painter.drawEllipse(QRectF(2, 5, 9, 9));
    painter.drawLine(QPointF(11, 9.5), QPointF(18, 9.5));
    painter.drawLine(QPointF(15, 9.5), QPointF(15, 13));
    if (level >= 2)
        painter.drawLine(QPointF(18, 9.5), QPointF(18, 13));
    return QIcon(pixmap);
}

QIcon TReportIconCache::Status(TCollectionStatus status)
{
    auto it = mStatus.find(status);
    // The test is for a missing entry, not for a null icon, so a status without a picture is also
    // worked out just once.
    if (it == mStatus.end())
        it = mStatus.insert(status, CollectionStatusIcon(status));
    return it.value();
}

QIcon TReportIconCache::KeyLevel(int level)
{
    // Every level above 2 looks like 2, every one below 1 like 0.
    const int shown = std::clamp(level, 0, 2);
    // Level 5 is stored under 2 and level -1 under 0, so this table never holds more than three
    // icons.
    auto it = mKeyLevel.find(shown);
    if (it == mKeyLevel.end())
        it = mKeyLevel.insert(shown, KeyLevelIcon(shown));
    return it.value();
}

QString CollectionFieldLabel(int fieldID, const QString& fallback)
{
    TRootItem* root = CurrentRoot();
    // The fallback also serves when no collection is open, when it has no meta information, or
    // when the field has an empty caption.
    TDataField* field = root && root->MetaInfo() ? root->MetaInfo()->FieldList().getField(fieldID) : nullptr;
    const QString name = field ? field->CaptionName() : QString();
    return name.isEmpty() ? fallback : name;
}

// Joins the user-files folder and the name, using the home folder when there are no settings or
// the folder is not set. "/data/reports" and "a.txt" give "/data/reports/a.txt".
QString UserFilesPath(const QString& fileName)
{
    QString folder = Prefs ? Prefs->UserFilesFolder() : QString();
    if (folder.isEmpty())
        folder = QDir::homePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The folder is created with its parents before the path is handed out, since opening a file
    // for writing does not create folders.
    QDir().mkpath(folder);
    return folder + fileName;
}
