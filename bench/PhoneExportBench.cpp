// The phone export at collection size: a whole package (the change walk,
// the XML files, the covers of the first comics, the archive) and then an
// update of 100 changed comics, with times and the growth of peak memory.
//
// Usage: bench_phone_export [count] [comics with covers]   (100,000 and
// 1,000 by default; every cover is scaled into both caches once).
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComic.h"
#include "comic/cComicRoot.h"
#include "services/DateUtils.h"
#include "services/cVellorPrefs.h"
#include "sync/cPhoneExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// The high-water mark of the whole process, which never falls: a step's own share shows only as
// the growth between two printed figures. Linux gives ru_maxrss in kilobytes, so dividing by 1024
// makes megabytes.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int covers = argc > 2 ? std::atoi(argv[2]) : 1000;
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 29);
    SetCurrentRoot(root.get());
    if (Prefs)
        Prefs->SetCurrentDatabaseFilename(QStringLiteral("/tmp/bench-phone.ikv"));
    // The folder is deleted with its contents when main returns, so the cover file stays in place
    // through both exports.
    QTemporaryDir dir;
    const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
    QImage picture(1200, 1800, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(cover, "JPG", 85);
    // Every comic gets the same picture file. The second bound stops the loop at the end of the
    // list when more covers are asked for than there are comics.
    for (int i = 0; i < covers && i < root->ItemList()->Count(); ++i)
        static_cast<TComic*>(root->ItemList()->getItem(i))->SetCoverFront(cover);
    std::printf("%d comics generated (%d with covers), peak %ld MB\n", count, covers, PeakMegabytes());

    TiPhoneProcess process(nullptr);
    process.SetUseProgressForm(false);
    process.SetList(root->ItemList());
    QElapsedTimer timer;
    timer.start();
    bool replace = true;
    process.ExportToiPhone(replace, 0, QStringLiteral("iphone4"), QStringLiteral("bench.local."));
    process.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("bench.local."), 3, replace, 0, true);
    std::printf("whole package: %.0f ms (%.3f ms a comic), %.1f MB archive, error %d, peak %ld MB\n", Ms(timer),
                Ms(timer) / count, QFileInfo(TiPhoneProcess::ArchivePath()).size() / 1e6, int(process.LastError()),
                PeakMegabytes());

    // 100 comics changed after the export.
    const TDateTime later = NowDateTime() + 1.0 / 24;
    // The changes are spread evenly: with 100,000 comics the step is 1,000, so items 0, 1,000 and
    // so on up to 99,000 are stamped. The stamp lies an hour ahead, 1.0 / 24 of a day, so it is
    // later than the export however soon this follows.
    for (int i = 0; i < 100 && i < count; ++i)
        root->ItemList()->getItem(i * (count / 100))->SetLastModified(later);
    // A new object over the same list, so no member state of the first run carries over.
    TiPhoneProcess update(nullptr);
    update.SetUseProgressForm(false);
    update.SetList(root->ItemList());
    timer.restart();
    replace = false;
    const bool determined = update.ExportToiPhone(replace, 0, QStringLiteral("iphone4"), QStringLiteral("bench.local."));
    // Read while the timer runs on: a walk of 300 ms and an archive of 200 ms print as 300 and
    // 500.
    const double walk = Ms(timer);
    update.GenerateZip(QStringLiteral("iphone4"), QStringLiteral("bench.local."), 3, replace, 0, false);
    std::printf("update of %d changes: change walk %.0f ms (%s), whole update %.0f ms, %.2f MB archive, peak %ld MB\n",
                update.ChangesCount(), walk, determined ? "from the id file" : "replaced", Ms(timer),
                QFileInfo(TiPhoneProcess::ArchivePath()).size() / 1e6, PeakMegabytes());
    return 0;
}
