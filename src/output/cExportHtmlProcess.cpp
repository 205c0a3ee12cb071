/*
 * Writes a small web site from the items in mList: each page is an XML document run through an
 * XSLT style sheet and saved to the export folder. DoExport drives it in a fixed order: index
 * pages, their style sheet, thumbnails, image copies, then details pages. BuildIndexPages must
 * come first, because both the index pages and the "up" links of the details pages read the split
 * it leaves in mItemsPerIndexPageCount. One XSLT processor and one XML document serve the whole
 * run, so each stage loads its own template and parameters. Failures travel through mError, while
 * a cancelled run shows only in Stopped().
 */
#include "output/cExportHtmlProcess.h"

#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cRootItem.h"
#include "output/OutputTexts.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/FileUtils.h"
#include "services/MessageDialogs.h"
#include "services/TextUtils.h"
#include "storage/cThumbNails.h"

#include <QDir>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <algorithm>

namespace {
constexpr int kLoaderThreads = 5;
// The wait between two looks at the loader, so also about how long a cancel can go unnoticed while
// images are made.
constexpr int kPollMilliseconds = 100;

QString Text(const char* key, const char* english)
{
    return OutputText(QString::fromLatin1(key), QString::fromUtf8(english));
}

// The length of the shortest prefixes of the two texts that differ; the
// shorter length when one begins with the other.
int DifferingPrefix(const QString& s, const QString& t)
{
    const int shorter = int(std::min(s.size(), t.size()));
    // "Batman" and "Battle" first differ at index 3, which gives 4; "Bat" and "Batman" have no
    // differing place and give 3, the shorter length. An empty text gives 0.
    for (int i = 0; i < shorter; ++i)
        if (s.at(i) != t.at(i))
            return i + 1;
    return shorter;
}

// Copies a file over an older copy; nothing when the source is missing.
void CopyReplacing(const QString& source, const QString& target)
{
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    // With a style sheet that already lies in the export folder, source and target are one file,
    // and the removal below would delete it before it could be copied.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return;
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(target);
    QFile::copy(source, target);
}

// Only the last suffix is exchanged: "look/list.v2.xsl" gives "look/list.v2.css". Whether that
// file exists is left to CopyReplacing, which skips a missing source.
QString CssBeside(const QString& xslFile)
{
    const QFileInfo info(xslFile);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".css");
}
} // namespace

// --- Images ---

TExportProcess::TExportProcess(QObject* ownerForm, TRootItem* root) : TXmlProcess(ownerForm, root)
{
    mPlaceholderImage = GetExeFolder() + QStringLiteral("Assets/mainitem.png");
}

// An empty name gives the folder itself with its closing slash, which GenerateThumbnails uses when
// there is no "images" subfolder.
QString TExportProcess::DestinationFile(const QString& name) const
{
    QString folder = mDestinationFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

// Works in two steps: it first collects source and output names in the loader's lists, then lets
// the loader's threads make the images while this thread polls for progress and cancellation.
bool TExportProcess::GenerateThumbnails(int thumbSize, int thumbHeight, bool isThumb, bool useOriginalExtension,
                                        bool useImagesSubDir)
{
    const QString folder = useImagesSubDir ? DestinationFile(QStringLiteral("images")) : DestinationFile(QString());
    QDir().mkpath(folder);
    const QString target = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    TMTThumbNailLoader loader(kLoaderThreads);
    // References to the loader's own lists. addPair appends to both or to neither, so that a
    // source and its output keep the same index; they are filled before Start.
    QStringList& inputs = loader.InputFilenames();
    QStringList& outputs = loader.ThumbFilenames();
    const auto addPair = [&](const QString& source, const QString& output) {
        if (source.isEmpty() || !QFileInfo::exists(source))
            return;
        // Without the overwrite option an image from an earlier export stays as it is, and it does
        // not count in the total either.
        if (!mOverwriteExistingFiles && QFileInfo::exists(output))
            return;
        inputs << source;
        outputs << output;
    };
    if (isThumb)
        addPair(mPlaceholderImage, target + QStringLiteral("mainitem.jpg"));
    for (int i = 0; mList && i < mList->Count(); ++i) {
        TDataItem* item = mList->getItem(i);
        if (!item)
            continue;
        // The ID and a letter make the name: item 42 gives 42t.jpg as thumbnail, 42f and 42b for
        // the front and back copies. With useOriginalExtension a front cover "x.png" becomes
        // 42f.png; a thumbnail is named .jpg whatever its source.
        const QString id = QString::number(item->GetID());
        const QString front = item->FrontCover();
        QString extension = QStringLiteral(".jpg");
        if (useOriginalExtension && !front.isEmpty())
            extension = QLatin1Char('.') + QFileInfo(front).suffix();
        addPair(front, target + id + (isThumb ? QStringLiteral("t.jpg") : QStringLiteral("f") + extension));
        if (!isThumb) {
            const QString back = item->BackImageFile();
            QString backExtension = QStringLiteral(".jpg");
            if (useOriginalExtension && !back.isEmpty())
                backExtension = QLatin1Char('.') + QFileInfo(back).suffix();
            addPair(back, target + id + QStringLiteral("b") + backExtension);
        }
    }
    // Within DoExport the process is already under way and must stay open for the stages that
    // follow. Only a call that started the process here ends it again.
    const bool ownRun = Current() == 0 && !Running();
    if (ownRun)
        InitProcess();
    TThumbParams params;
    params.Size = thumbSize;
    params.Height = thumbHeight;
    params.JpegQuality = mJpegQuality;
    params.keepAspectRatio = true;
    params.dropShadow = false;
    params.Method = isThumb ? TThumbMethod::tmFastNoFilter : TThumbMethod::tmHighQualityFilter;
    params.Watermark = isThumb ? QString() : mWatermarkText;
    loader.SetThumbParams(params);
    const int total = int(inputs.size());
    // With nothing to make, no thread is started and the result is still true.
    if (!Stopped() && total > 0) {
        loader.Start();
        SetMaxValueSub(total);
        UpdateProgressBarSub(0);
        for (;;) {
            QThread::msleep(kPollMilliseconds);
            if (Stopped()) {
                // The loader is a local object: its threads have to be finished before it goes out
                // of scope, after a cancel as well.
                loader.Cancel();
                loader.WaitForThreads();
                break;
            }
            const int progress = loader.GetProgress();
            UpdateProgressBarSub(progress);
            // The count of finished images plus one is the image in work: 3 done of 10 shows 4.
            // The limit keeps the last message at 10 of 10, not 11.
            SetMessageSub(FillNumbers(Text("strProcessingImage", "Processing image %d of %d"),
                                      {std::min(progress + 1, total), total}));
            // The second condition ends the loop when the threads are gone before the count
            // reached the total; otherwise it would poll forever.
            if (progress >= total || !loader.HasLiveThreads())
                break;
        }
        loader.WaitForThreads();
    }
    if (ownRun)
        ExitProcess();
    return !Stopped();
}

// The non-thumbnail mode: front and back covers, under their original extension, into the "images"
// folder.
bool TExportProcess::CopyImageFiles()
{
    return GenerateThumbnails(mMaxImageSize, mMaxImageHeight, false, true, true);
}

// --- Pages ---

TExportHtmlProcess::TExportHtmlProcess(QObject* ownerForm, TRootItem* root) : TExportProcess(ownerForm, root)
{
    mCopyImages = true;
    mThumbnailSize = 100;
    mJpegQuality = 80;
}

bool TExportHtmlProcess::Init()
{
    if (!TXmlProcess::Init() || mDestinationFolder.isEmpty() || mIndexTemplateFile.isEmpty())
        return false;
    SetCaption(Text("strExportToHtml", "Export to HTML"));
    SetSubBarVisible(true);
    SetMaxValue(9);
    SetMaxValueSub(mList->Count());
    return true;
}

// The key comes from the sort text, not the displayed value: "2000 AD" gives "0-9", "batman" gives
// "B", "(Untitled)" gives "Other". No sort field counts as an empty text.
QString TExportHtmlProcess::GetFirstLetterKey(TDataItem* item) const
{
    const QString text = mSortField ? item->getValueAsSortedString(mSortField) : QString();
    if (text.isEmpty())
        return QStringLiteral("None");
    const QChar first = text.at(0).toUpper();
    if (first.isDigit())
        return QStringLiteral("0-9");
    if (!first.isLetter())
        return QStringLiteral("Other");
    return QString(first);
}

// Fills two lists that belong together by index: the number of items on a page and the page's name
// in the navigation. Both are emptied first, so a list without items leaves no pages.
void TExportHtmlProcess::BuildIndexPages(int pageSize)
{
    mItemsPerIndexPageCount.clear();
    mIndexPageNames.clear();
    const int count = mList ? mList->Count() : 0;
    if (count <= 0)
        return;
    // Pages by first letter ignore pageSize. Only neighbours with the same key are joined, so the
    // list must be in the order of the sort field: keys A, A, B, A would give three pages, two of
    // them named A.
    if (mNavLinkType == 2 && mSortField) {
        for (int i = 0; i < count; ++i) {
            const QString key = GetFirstLetterKey(mList->getItem(i));
            if (!mIndexPageNames.isEmpty() && mIndexPageNames.last() == key)
                ++mItemsPerIndexPageCount.back();
            else {
                mIndexPageNames << key;
                mItemsPerIndexPageCount.push_back(1);
            }
        }
        return;
    }
    if (pageSize <= 0)
        pageSize = count;
    // Rounded up, so that a remainder gets its own page: 45 items at 20 give 64 / 20 = 3 pages, of
    // 20, 20 and 5.
    const int pages = (count + pageSize - 1) / pageSize;
    // Key ranges need the sort texts; without a sort field pages are numbered.
    const bool ranges = mNavLinkType == 0 && mSortField;
    const auto sortText = [this](int index) { return mList->getItem(index)->getValueAsSortedString(mSortField); };
    // One prefix length for all the names, from 1 to 3 characters, set by the page that needs
    // most. A page from "Alpha" to "Asterix" needs 2 and reads "Al..As"; one from "Batman" to
    // "Batwoman" would need 4 and stays at "Bat..Bat".
    int prefix = 1;
    if (ranges)
        for (int k = 0; k < pages; ++k) {
            const int first = k * pageSize;
            const int last = std::min(count, first + pageSize) - 1;
            prefix = std::min(3, std::max(prefix, DifferingPrefix(sortText(first), sortText(last))));
        }
    for (int k = 0; k < pages; ++k) {
        const int first = k * pageSize;
        const int last = std::min(count, first + pageSize) - 1;
        mItemsPerIndexPageCount.push_back(last - first + 1);
        // Both texts go into one arg call, which replaces in a single pass: a "%1" or "%2" inside
        // a sort text is left alone.
        if (ranges)
            mIndexPageNames << QStringLiteral("%1..%2").arg(sortText(first).left(prefix), sortText(last).left(prefix));
        else
            mIndexPageNames << QString::number(k + 1);
    }
}

// Page 0 keeps the chosen name unchanged; the others put their number before the extension. Relies
// on mIndexBase and mIndexExtension, which DoExport cuts from mIndexFilename.
QString TExportHtmlProcess::IndexPageFileName(int page) const
{
    return page == 0 ? mIndexFilename : mIndexBase + QString::number(page) + mIndexExtension;
}

QString TExportHtmlProcess::IndexPageLink(int page) const
{
    // A link, not a file name: "#" or "?" in the name would end its path.
    return QString::fromLatin1(QUrl::toPercentEncoding(IndexPageFileName(page), "-._~!$&'()*+,;=@"));
}

// Appends to the document element, so the page's document must be built before. The first page has
// no first and previous links, the last page no next and last links.
void TExportHtmlProcess::AddIndexNavigation(int page)
{
    const int pages = int(mItemsPerIndexPageCount.size());
    TXmlElement navigation = mXmlDocument->DocumentElement().AppendChild(QStringLiteral("navigation"));
    const auto link = [&navigation](const QString& tag, const QString& url) {
        navigation.AppendChild(tag).SetAttribute(QStringLiteral("url"), url);
    };
    if (page > 0) {
        link(QStringLiteral("firstlink"), IndexPageLink(0));
        link(QStringLiteral("prevlink"), IndexPageLink(page - 1));
    }
    if (page < pages - 1) {
        link(QStringLiteral("nextlink"), IndexPageLink(page + 1));
        link(QStringLiteral("lastlink"), IndexPageLink(pages - 1));
    }
    for (int k = 0; k < pages; ++k) {
        TXmlElement entry = navigation.AppendChild(QStringLiteral("pagelink"));
        entry.SetAttribute(QStringLiteral("pagenum"), mIndexPageNames.value(k));
        // An empty address marks the page being shown, so the template can tell it from the pages
        // to link to.
        entry.SetAttribute(QStringLiteral("url"), k == page ? QString() : IndexPageLink(k));
    }
}

void TExportHtmlProcess::AddDetailsNavigation(int index)
{
    const int count = mList->Count();
    TXmlElement navigation = mXmlDocument->DocumentElement().AppendChild(QStringLiteral("navigation"));
    const auto link = [this, &navigation](const QString& tag, int item) {
        // Must match the file names CreateDetailPages gives; the pages lie in one folder, so the
        // bare name is enough.
        navigation.AppendChild(tag).SetAttribute(QStringLiteral("url"),
                                                 QString::number(mList->getItem(item)->GetID()) + QStringLiteral(".html"));
    };
    if (index > 0) {
        link(QStringLiteral("firstlink"), 0);
        link(QStringLiteral("prevlink"), index - 1);
    }
    if (index < count - 1) {
        link(QStringLiteral("nextlink"), index + 1);
        link(QStringLiteral("lastlink"), count - 1);
    }
    // Finds the index page that holds the item by adding up the page sizes: with 20, 20 and 5
    // items, index 25 is not below 20 but below 40, so it is page 1. With one long index it stays
    // page 0.
    int page = 0;
    if (mItemsPerIndexPage != -1) {
        int cumulative = 0;
        for (std::size_t p = 0; p < mItemsPerIndexPageCount.size(); ++p) {
            cumulative += mItemsPerIndexPageCount[p];
            if (cumulative > index) {
                page = int(p);
                break;
            }
        }
    }
    // Details pages lie in the "details" folder, one level below the index pages.
    navigation.AppendChild(QStringLiteral("uplink"))
        .SetAttribute(QStringLiteral("url"), QStringLiteral("../") + IndexPageLink(page));
}

bool TExportHtmlProcess::SaveResult(const QString& fileName)
{
    QByteArray output;
    if (!mXslProcessor->Transform(*mXmlDocument, output)) {
        mError = mXslProcessor->ErrorText();
        return false;
    }
    QSaveFile file(fileName);
    // QSaveFile writes beside the target and replaces it only in commit, which is reached only
    // after every byte was taken. A failure leaves an earlier page intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(output) != output.size() || !file.commit()) {
        mError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        return false;
    }
    return true;
}

bool TExportHtmlProcess::StoppedWithMessage()
{
    if (!Stopped())
        return false;
    // The process is closed before the message appears, so a caller that gets true has only to
    // return.
    ExitProcess();
    ShowInfoMessage(Text("strExportCancelled", "Export cancelled."));
    return true;
}

bool TExportHtmlProcess::WriteIndexPages()
{
    if (!mXslProcessor->LoadStylesheetFromFile(mIndexTemplateFile)) {
        mError = QStringLiteral("%1:\n%2").arg(QDir::toNativeSeparators(mIndexTemplateFile), mXslProcessor->ErrorText());
        return false;
    }
    // Needed before the first page: QSaveFile does not create missing folders.
    QDir().mkpath(mDestinationFolder);
    // A whole collection's items at tens of kilobytes each would not fit in
    // memory for one long index; the template reads a few of their fields.
    mIndexFieldUse = TIndexFieldUse::FromStylesheetFile(mIndexTemplateFile);
    // Goes back to whole items on every way out, by return or by exception, so the trimming ends
    // with the index pages.
    struct TWholeAfter {
        TIndexFieldUse& use;
        ~TWholeAfter() { use = TIndexFieldUse(); }
    } wholeAfter{mIndexFieldUse};
    return WriteIndexPageFiles();
}

// Trims the element in place, by the field use that WriteIndexPages sets for the time of the index
// pages.
void TExportHtmlProcess::ItemElementAdded(TXmlElement& element)
{
    mIndexFieldUse.Trim(element.node());
}

bool TExportHtmlProcess::WriteIndexPageFiles()
{
    int first = 0;
    const int count = mList->Count();
    // A stop ends the loop with true as the result, since false stands for an error with a text in
    // mError. DoExport asks for the stop itself.
    for (int page = 0; page < int(mItemsPerIndexPageCount.size()) && first < count && !Stopped(); ++page) {
        const int last = std::min(count, first + mItemsPerIndexPageCount[std::size_t(page)]) - 1;
        BuildItemsDocument(true, first, last);
        SetMessage(Text("strGeneratingIndexPage", "Generating index page ..."));
        UpdateProgressBarSub(0);
        // The processor is shared by all pages, so parameters of the page before are dropped
        // first.
        mXslProcessor->ClearParameters();
        mXslProcessor->SetBooleanParameter(QStringLiteral("details"), mCreateDetailPages);
        if (mPassCustomizeTemplateParams) {
            mXslProcessor->SetBooleanParameter(QStringLiteral("absolutelinks"), !mCopyImages);
            mXslProcessor->SetBooleanParameter(QStringLiteral("thumbnails"), mCreateThumbnails);
            mXslProcessor->SetNumberParameter(QStringLiteral("indextablecols"), mIndexTableNumCols);
            mXslProcessor->SetBooleanParameter(QStringLiteral("thumbshowcaption"), mThumbShowCaption);
        }
        // Only the file name, since DoExport copies the style sheet into the folder of the index
        // pages.
        if (!mIndexCSSFile.isEmpty())
            mXslProcessor->SetParameter(QStringLiteral("stylesheet"), QFileInfo(mIndexCSSFile).fileName());
        if (mInsertNavigationBlock)
            AddIndexNavigation(page);
        if (!SaveResult(DestinationFile(IndexPageFileName(page))))
            return false;
        UpdateProgressBar(Current() + 1);
        first = last + 1;
    }
    return true;
}

bool TExportHtmlProcess::CreateDetailPages()
{
    const QString folder = DestinationFile(QStringLiteral("details"));
    QDir().mkpath(folder);
    // The details pages get their own copy of the style sheet in their folder, because they name
    // it without a path.
    CopyReplacing(!mDetailsCSSFile.isEmpty() ? mDetailsCSSFile : CssBeside(mDetailsTemplateFile),
                  folder + QLatin1Char('/') +
                      QFileInfo(!mDetailsCSSFile.isEmpty() ? mDetailsCSSFile : CssBeside(mDetailsTemplateFile)).fileName());
    // Takes the place of the index template in the shared processor, so the index pages must be
    // finished by now.
    if (!mXslProcessor->LoadStylesheetFromFile(mDetailsTemplateFile)) {
        mError = QStringLiteral("%1:\n%2").arg(QDir::toNativeSeparators(mDetailsTemplateFile), mXslProcessor->ErrorText());
        return false;
    }
    // Set once before the loop: these values are the same for every details page.
    mXslProcessor->ClearParameters();
    mXslProcessor->SetBooleanParameter(QStringLiteral("absolutelinks"), !mCopyImages);
    mXslProcessor->SetParameter(QStringLiteral("templatetype"), QStringLiteral("exportdetails"));
    if (!mDetailsCSSFile.isEmpty())
        mXslProcessor->SetParameter(QStringLiteral("stylesheet"), QFileInfo(mDetailsCSSFile).fileName());
    SetMaxValueSub(mList->Count());
    for (int i = 0; i < mList->Count() && !Stopped(); ++i) {
        TDataItem* item = mList->getItem(i);
        const QString fileName = folder + QLatin1Char('/') + QString::number(item->GetID()) + QStringLiteral(".html");
        SetMessageSub(FormatMessageTemplate(Text("strGeneratingHtmlPage", "Generating HTML page %s..."),
                                            {QDir::toNativeSeparators(fileName)}));
        // A page kept from an earlier export still counts in the progress. Its navigation is not
        // renewed, so it keeps the links of that export.
        if (mOverwriteExistingFiles || !QFileInfo::exists(fileName)) {
            mXmlDocument->Clear();
            mRoot->CreateXMLDocument(*mXmlDocument, item, mDetailsTemplateFile, false);
            if (mInsertNavigationBlock)
                AddDetailsNavigation(i);
            if (!SaveResult(fileName))
                return false;
        }
        UpdateProgressBarSub(i + 1);
    }
    return true;
}

bool TExportHtmlProcess::DoExport()
{
    mError.clear();
    // Cut at the last dot: "my.site.html" gives "my.site" and ".html", so page 1 becomes
    // "my.site1.html". Without a dot the number goes at the end.
    const qsizetype dot = mIndexFilename.lastIndexOf(QLatin1Char('.'));
    mIndexBase = dot < 0 ? mIndexFilename : mIndexFilename.left(dot);
    mIndexExtension = dot < 0 ? QString() : mIndexFilename.mid(dot);
    if (!Init()) {
        AbortProcess();
        return false;
    }
    InitProcess();
    try {
        UpdateProgressBar(0);
        const int count = mList->Count();
        int pageSize = mItemsPerIndexPage == -1 ? count : mItemsPerIndexPage;
        // Without navigation blocks nothing would lead to a second page, so a split by size is
        // given up for one long index.
        if (!mInsertNavigationBlock)
            pageSize = count;
        // Without a sort field the pages are still split (and numbered), so
        // the index is written whatever the sort order.
        BuildIndexPages(pageSize);
        // Errors are thrown so that the handler below closes the process and shows the text in one
        // place, also for exceptions from the calls themselves.
        if (!WriteIndexPages())
            throw std::runtime_error(mError.toStdString());
        if (StoppedWithMessage())
            return false;

        SetMessage(Text("strInitializingFolder", "Initializing destination folder ..."));
        QDir().mkpath(mDestinationFolder);
        const QString indexCss = !mIndexCSSFile.isEmpty() ? mIndexCSSFile : CssBeside(mIndexTemplateFile);
        CopyReplacing(indexCss, DestinationFile(QFileInfo(indexCss).fileName()));
        UpdateProgressBar(Current() + 1);

        SetMessage(Text("strCreatingThumbnails", "Creating thumbnail images..."));
        if (mCreateThumbnails)
            GenerateThumbnails(mThumbnailSize, mThumbnailSize, true, false, true);
        UpdateProgressBar(Current() + 1);
        if (StoppedWithMessage())
            return false;

        SetMessage(Text("strCreatingDetailImages", "Creating detail page images..."));
        if (mCopyImages)
            CopyImageFiles();
        UpdateProgressBar(Current() + 1);
        if (StoppedWithMessage())
            return false;

        SetMessage(Text("strCreatingDetailPages", "Creating detail pages..."));
        if (mCreateDetailPages && !CreateDetailPages())
            throw std::runtime_error(mError.toStdString());
        UpdateProgressBar(Current() + 1);
        ExitProcess();
        // Asked once more because CreateDetailPages also returns true when it was stopped halfway;
        // the success message must not follow then.
        if (Stopped())
            return false;
        ShowInfoMessage(FillNumbers(Text("strItemsExported", "%d items have been exported successfully."), {count}));
        return true;
    } catch (const std::exception& e) {
        ExitProcess();
        mError = QString::fromStdString(e.what());
        ShowInfoMessage(mError);
        return false;
    }
}
