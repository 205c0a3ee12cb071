// The HTML export's index pages at collection size, on collection files
// written by ikvgen and opened as the program opens them. Each job runs in a
// child process of its own, so each peak is its own: the export's index
// pages (no details pages, no images) for each index template and each index
// choice (one long list, pages of 20, pages by first letter), beside the
// floor: xsltproc with the same template and parameters on the same comics'
// items XML written as one file (one long list).
//
// Usage: bench_html_index FILE... [--templates DIR] [--template NAME]...
//                                  [--choices 0,1,2] [--whole]
//   --template  an index template of the folder (both by default)
//   --choices   the index choices to run, by number (all by default)
//   --whole  also transforms one long list from every comic's whole item
//            element (as the export did before its items were trimmed),
//            under a 6 GB address-space limit.
// A plain program that prints its figures; run by hand.
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "model/cDataFields.h"
#include "model/cFieldRefs.h"
#include "output/IndexFieldUse.h"
#include "output/cExportHtmlProcess.h"
#include "output/cXmlProcess.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/MessageDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn, so each child
// inherits the parent's environment.
extern char** environ;

namespace {

// Judged for the long list only, against the processor time of xsltproc on the whole items XML.
constexpr double kGoalRatio = 1.2;
constexpr long kGoalPeakMegabytes = 1536;
// In bytes, as setrlimit takes it. The cast comes before the shift because 6 << 30 does not fit a
// 32-bit int.
constexpr rlim_t kWholeLimit = rlim_t(6) << 30;

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a reading taken
// after loading is the peak up to then, not the memory in use at that moment.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// User and system time together: 2 s 500,000 us of user time and 100,000 us of system time give
// 2600 ms.
double CpuMs(const rusage& usage)
{
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double SelfCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuMs(usage);
}

// One child's figures: wall and CPU time, peak memory and how it ended.
struct TChildRun {
    // These figures cover the child's whole life, loading included, while the ones a child prints
    // itself cover only its timed step.
    double wall = 0;
    double cpu = 0;
    long peak = 0;
    // True only for a normal exit with status 0; a child that was killed or never started leaves
    // it false.
    bool ok = false;
    QString ending;
};

// Starts the program at arguments[0], which must be a path as posix_spawn does not search PATH,
// and waits for it. The usage comes from wait4 for this one child; RUSAGE_CHILDREN would give the
// largest peak of all children so far instead.
TChildRun RunChild(const QStringList& arguments)
{
    // Owns the encoded arguments. The argv below holds bare pointers into them, so they must live
    // until the spawn has returned.
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    // Brings out the lines printed so far before a child that may run for long.
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    TChildRun run;
    // The error is the return value. The run then goes back with zero figures and ok false.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        run.ending = QStringLiteral("cannot start");
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wall = Ms(timer);
    run.cpu = CpuMs(usage);
    run.peak = usage.ru_maxrss / 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // WEXITSTATUS means something only for a child that exited, so the signal is tested first: an
    // abort reads "killed by signal 6", a plain failure "exit 1".
    run.ending = WIFSIGNALED(status) ? QStringLiteral("killed by signal %1").arg(WTERMSIG(status))
                                     : QStringLiteral("exit %1").arg(WEXITSTATUS(status));
    return run;
}

struct TChoice {
    const char* name;
    int itemsPerPage; // -1: one long list
    int navLinkType;  // 1 numbered pages, 2 by first letter
};
// A position in this table is the choice number used by --choices, by the --export child and in
// the site folder's name. The long list must stay at 0: BenchFile compares choice 0 with the
// floors.
const TChoice kChoices[] = {{"long list", -1, 1}, {"pages of 20", 20, 1}, {"first letter", 20, 2}};

const char* const kTemplates[] = {"exportindex_item_standard.xsl", "exportindex_item_thumbs.xsl"};

// --- The children ---

// A collection file opened as the program opens it, with every comic.
struct TOpened {
    // Declared before items, so that the list is destroyed before the collection whose comics it
    // refers to.
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    TDataRefList items{nullptr, nullptr};

    // On failure the reason goes to stderr, which the parent sends to the child's log, and the
    // caller ends with exit code 1.
    bool Open(const QString& file)
    {
        QString error;
        if (!ReadCollectionFile(*root, file, error)) {
            std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(file), qPrintable(error));
            return false;
        }
        for (TDataItem* item : *root->ItemList())
            items.Add(item);
        return true;
    }
};

// The export's index pages into the folder; prints its own figures.
int ExportChild(const QString& file, const QString& xsl, int choice, const QString& folder)
{
    TOpened opened;
    if (!opened.Open(file))
        return 1;
    TComicRoot* root = opened.root.get();
    TDataRefList& items = opened.items;
    // Taken before the sort and the export; the parent shows it as the collection's share beside
    // the full peak.
    const long loaded = PeakMegabytes();
    const TChoice& c = kChoices[choice];
    // As the export window does for an alphabetical index: sorted first.
    TDataField* letterField = root->MetaInfo()->FieldList().getField(root->GetFieldIDForFirstLetter());
    TSortFieldRefList order(nullptr, nullptr, TListType(2));
    order.AddSortField(letterField, 1);
    items.Sort(&order);
    TExportHtmlProcess process(nullptr, root);
    // The process keeps a pointer to the list in opened, which outlives it.
    process.mList = &items;
    process.mDestinationFolder = folder;
    process.mIndexFilename = QStringLiteral("index.html");
    process.mIndexTemplateFile = xsl;
    process.mCreateDetailPages = false;
    process.mCreateThumbnails = false;
    process.mCopyImages = false;
    process.mItemsPerIndexPage = c.itemsPerPage;
    // One long list has no other pages to link to, so only the paged choices get the block.
    process.mInsertNavigationBlock = c.itemsPerPage != -1;
    process.mNavLinkType = c.navLinkType;
    process.mSortField = letterField;
    // The clocks start here, so loading and sorting stay out of the wall and processor time,
    // though not out of the peak.
    const double cpu = SelfCpuMs();
    QElapsedTimer timer;
    timer.start();
    const bool done = process.DoExport();
    // Five figures in a fixed order that BenchFile reads by position: wall, processor time, peak
    // after loading, peak, files. QDir counts "." and ".." as well, so 7 entries mean 5 files.
    std::printf("CHILD %.0f %.0f %ld %ld %lld\n", Ms(timer), SelfCpuMs() - cpu, loaded, PeakMegabytes(),
                static_cast<long long>(QDir(folder).count() - 2));
    if (!done)
        std::fprintf(stderr, "export failed: %s\n", qPrintable(process.mError));
    return done ? 0 : 1;
}

// As the export transformed its index before: one document of every comic's
// whole item element.
int WholeChild(const QString& file, const QString& xsl, const QString& output)
{
    TOpened opened;
    if (!opened.Open(file))
        return 1;
    TComicRoot* root = opened.root.get();
    TDataRefList& items = opened.items;
    const long loaded = PeakMegabytes();
    // Set after loading, but RLIMIT_AS counts all address space already mapped, so the collection
    // takes its part of the 6 GB. It binds this child alone, and allocations beyond it fail here
    // instead of exhausting the machine.
    const rlimit limit{kWholeLimit, kWholeLimit};
    setrlimit(RLIMIT_AS, &limit);
    const double cpu = SelfCpuMs();
    QElapsedTimer timer;
    timer.start();
    TXmlProcess process(nullptr, root);
    process.mList = &items;
    process.Init();
    process.BuildItemsDocument(true, -1, -1);
    TXsltProcessor processor;
    QByteArray page;
    // The stylesheet is loaded first, and a failure there skips the rest. The comma operator drops
    // the result of setting the parameter, so done depends on the load and the transform alone.
    const bool done = processor.LoadStylesheetFromFile(xsl) &&
                      (processor.SetBooleanParameter(QStringLiteral("details"), false),
                       processor.Transform(process.XmlDocument(), page));
    // Written before the figures are taken, so the time includes writing the page, as an export's
    // does.
    QFile out(output);
    if (done && out.open(QIODevice::WriteOnly))
        out.write(page);
    std::printf("CHILD %.0f %.0f %ld %ld 1\n", Ms(timer), SelfCpuMs() - cpu, loaded, PeakMegabytes());
    return done ? 0 : 1;
}

// The items XML of one long list trimmed to what the template reads, as
// the export transforms it.
class TTrimmedItems : public TXmlProcess {
public:
    // The fields in use are worked out once, from the stylesheet, and then serve for every item.
    TTrimmedItems(TRootItem* root, const QString& xsl)
        : TXmlProcess(nullptr, root), mUse(TIndexFieldUse::FromStylesheetFile(xsl))
    {
    }

protected:
    // Trims an item as it joins the document, so the tree does not first grow to the full size of
    // all the items.
    void ItemElementAdded(TXmlElement& element) override { mUse.Trim(element.node()); }

private:
    TIndexFieldUse mUse;
};

int TrimmedXmlChild(const QString& file, const QString& xsl, const QString& xml)
{
    TOpened opened;
    if (!opened.Open(file))
        return 1;
    TComicRoot* root = opened.root.get();
    TDataRefList& items = opened.items;
    TTrimmedItems writer(root, xsl);
    writer.mList = &items;
    writer.Init();
    writer.BuildItemsDocument(true, -1, -1);
    QSaveFile out(xml);
    // The steps run in order and stop at the first failure. QSaveFile puts the file in place only
    // at commit, so a failed write leaves no half-written XML for xsltproc to read.
    if (!out.open(QIODevice::WriteOnly) || out.write(writer.XmlDocument().ToBytes(false)) < 0 || !out.commit())
        return 1;
    std::printf("CHILD %d\n", items.Count());
    return 0;
}

int ItemsXmlChild(const QString& file, const QString& xml)
{
    TOpened opened;
    if (!opened.Open(file))
        return 1;
    TComicRoot* root = opened.root.get();
    TDataRefList& items = opened.items;
    TXmlProcess writer(nullptr, root);
    writer.mList = &items;
    // Both bounds are -1, as for the other long lists, so that this floor covers the same comics
    // as the long-list export.
    writer.WriteItemsXmlFile(xml, -1, -1);
    // The parent takes its comic count from this line, and a run without it counts as failed.
    std::printf("CHILD %d\n", items.Count());
    return 0;
}

// --- The parent ---

// The figures a child printed after "CHILD".
std::vector<double> ChildFigures(const QString& output)
{
    // Stays empty when the log cannot be read or holds no CHILD line, so callers check the size
    // before they index it.
    std::vector<double> figures;
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return figures;
    // The log also holds what the child wrote to stderr; the prefix picks out the figures. "CHILD
    // 120 95 300 410 5" gives 120, 95, 300, 410 and 5.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("CHILD "))
            for (const QByteArray& field : line.mid(6).split(' '))
                figures.push_back(field.toDouble());
    return figures;
}

// Runs a child with its output in a file; its figures and its run.
std::vector<double> Child(const QString& program, const QStringList& arguments, const QString& log, TChildRun& run)
{
    // The program becomes $0 and its arguments "$@", so file names with spaces need no quoting.
    // exec replaces the shell, so the process that wait4 reports on, with its peak and any signal,
    // is the program itself. The redirection empties the log first, so an earlier child's figures
    // cannot be taken for this one's.
    QStringList all = {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" \"$@\" > '%1' 2>&1").arg(log), program};
    all << arguments;
    run = RunChild(all);
    return ChildFigures(log);
}

struct TBenchOptions {
    // Folder that the template names are resolved against.
    QString templates;
    QStringList names;
    // Positions in kChoices. main() keeps them in range, and BenchFile indexes the table with them
    // unchecked.
    std::vector<int> choices;
    bool whole = false;
};

// Benches one collection: writes its items XML once, then for each template measures the two
// floors and runs the chosen exports against them. All the heavy work is done in children; this
// process only compares figures. A collection that cannot be prepared is reported and left, and
// main() goes on with the next.
void BenchFile(const QString& program, const QString& file, const TBenchOptions& options)
{
    // Holds the log, the XML files and the exported pages, and is removed with them on return.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("child.log"));
    const QString xml = dir.filePath(QStringLiteral("items.xml"));
    TChildRun run;
    const std::vector<double> written = Child(program, {QStringLiteral("--items-xml"), file, xml}, log, run);
    if (!run.ok || written.empty()) {
        std::printf("%s: cannot write its items XML (%s)\n", qPrintable(file), qPrintable(run.ending));
        return;
    }
    const int comics = int(written[0]);
    std::printf("\n%s: %d comics, items XML %.1f MB, load average %.1f\n", qPrintable(QFileInfo(file).fileName()),
                comics, QFileInfo(xml).size() / 1e6, LoadAverage());
    const QString xsltproc = QStandardPaths::findExecutable(QStringLiteral("xsltproc"));
    for (const QString& name : options.names) {
        const QString xsl = QDir(options.templates).filePath(name);
        std::printf("  %s\n", qPrintable(name));
        // Both floors start at zero and stay so without xsltproc; a zero processor time below
        // means there is nothing to compare with.
        TChildRun floor;
        TChildRun trimmedFloor;
        if (!xsltproc.isEmpty()) {
            // xsltproc holds the whole items XML's tree (about 110 KB a
            // comic): past the limit it stops, and the trimmed floor stands.
            const auto xsltprocOn = [&](const QString& input) {
                // ulimit -v counts in kilobytes, hence the shift: 6 GB becomes 6291456. The limit
                // set in the shell survives the exec. --param takes an XPath expression, so
                // false() passes a boolean, as WholeChild does through its processor.
                return RunChild({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                 QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(kWholeLimit >> 10), xsltproc,
                                 QStringLiteral("--param"), QStringLiteral("details"), QStringLiteral("false()"),
                                 QStringLiteral("-o"), dir.filePath(QStringLiteral("xsltproc.html")), xsl, input});
            };
            floor = xsltprocOn(xml);
            std::printf("    %-34s %8.0f ms  cpu %8.0f ms  peak %5ld MB   %s\n", "floor: xsltproc, whole items XML",
                        floor.wall, floor.cpu, floor.peak,
                        floor.ok ? "" : qPrintable(QStringLiteral("STOPPED at the 6 GB limit (%1)").arg(floor.ending)));
            // Cleared after printing: the time of a run that was cut short must not serve as the
            // base of a ratio.
            if (!floor.ok)
                floor.cpu = 0;
            const QString trimmed = dir.filePath(QStringLiteral("trimmed.xml"));
            // Made anew for each template, since what is trimmed away depends on what that
            // stylesheet reads.
            Child(program, {QStringLiteral("--trimmed-xml"), file, xsl, trimmed}, log, run);
            // If the trimmed file could not be written, an empty run stands in and the trimmed
            // ratio comes out as 0.
            trimmedFloor = run.ok ? xsltprocOn(trimmed) : TChildRun{};
            std::printf("    %-34s %8.0f ms  cpu %8.0f ms  peak %5ld MB   (%.1f MB of XML)\n",
                        "floor: xsltproc, trimmed items XML", trimmedFloor.wall, trimmedFloor.cpu, trimmedFloor.peak,
                        QFileInfo(trimmed).size() / 1e6);
            // Frees the disk space before the exports write their pages.
            QFile::remove(trimmed);
        } else {
            std::printf("    floor: xsltproc not found (apt install xsltproc)\n");
        }
        for (const int choice : options.choices) {
            const QString site = dir.filePath(QStringLiteral("site%1").arg(choice));
            const std::vector<double> f =
                Child(program, {QStringLiteral("--export"), file, xsl, QString::number(choice), site}, log, run);
            // The size check guards the reads up to f[4]. A failed choice is reported and the
            // others still run.
            if (!run.ok || f.size() < 5) {
                std::printf("    %-34s FAILED (%s)\n", kChoices[choice].name, qPrintable(run.ending));
                continue;
            }
            // The child's own processor time, without loading, over that of xsltproc: 1100 ms
            // against 1000 ms gives 1.10. A 0 stands for no floor and is printed as "-".
            const double ratio = floor.cpu > 0 ? f[1] / floor.cpu : 0;
            const double trimmedRatio = trimmedFloor.cpu > 0 ? f[1] / trimmedFloor.cpu : 0;
            // The peak comes from wait4 and so includes the loaded collection.
            const bool peakOk = run.peak < kGoalPeakMegabytes;
            // The floors are one long list, so a paged choice is not judged by its ratio. For
            // choice 0 a ratio of 1.20 passes, 1.25 fails, and 0 passes for want of a floor.
            const bool ratioOk = choice != 0 || ratio == 0 || ratio <= kGoalRatio;
            // Without the whole floor (stopped at its limit) only the peak is judged.
            const char* verdict = !(peakOk && ratioOk) ? "FAIL" : choice == 0 && ratio == 0 ? "PASS (peak only)" : "PASS";
            std::printf("    %-34s %8.0f ms  cpu %8.0f ms  peak %5ld MB (collection %ld)  %4.0f files  "
                        "cpu ratio %s / trimmed %.2f%s   %s (peak < %ld MB%s)\n",
                        kChoices[choice].name, f[0], f[1], run.peak, long(f[2]), f[4],
                        ratio > 0 ? qPrintable(QString::number(ratio, 'f', 2)) : "-", trimmedRatio,
                        choice == 0 ? "" : " [floors are one long list]", verdict,
                        kGoalPeakMegabytes, choice == 0 ? ", ratio to whole <= 1.2" : "");
        }
        if (options.whole) {
            const std::vector<double> f = Child(program,
                                                {QStringLiteral("--whole-child"), file, xsl,
                                                 dir.filePath(QStringLiteral("whole.html"))},
                                                log, run);
            // A child stopped by the limit prints no figures, but its ending and peak are still
            // known from wait4 and are reported below.
            if (run.ok && f.size() >= 4)
                std::printf("    %-34s %8.0f ms  cpu %8.0f ms  peak %5ld MB (collection %ld)  cpu ratio %.2f\n",
                            "whole items, one long list", f[0], f[1], run.peak, long(f[2]),
                            floor.cpu > 0 ? f[1] / floor.cpu : 0);
            else
                std::printf("    %-34s STOPPED under the %lld GB limit (%s, peak %ld MB)\n",
                            "whole items, one long list", static_cast<long long>(kWholeLimit >> 30),
                            qPrintable(run.ending), run.peak);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Read when the QGuiApplication is constructed, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Notices are dropped and questions answered with yes, so that no export stops to wait for a
    // user.
    SetInfoMessageHandler([](const QString&) {});
    SetYesNoHandler([](const QString&) { return mrYes; });
    const QStringList args = app.arguments().mid(1);
    // The program starts itself again for its jobs, and the first argument tells a child from the
    // parent. Each mode also needs its exact number of arguments; anything else ends with 2, which
    // the parent sees as a failed run.
    if (!args.isEmpty() && args[0].startsWith(QLatin1String("--")) && args[0] != QLatin1String("--templates") &&
        args[0] != QLatin1String("--whole")) {
        // Needed only where a collection is opened, which the parent never does in its own
        // process.
        TGeneratorSession session;
        if (args[0] == QLatin1String("--export") && args.size() == 5)
            return ExportChild(args[1], args[2], args[3].toInt(), args[4]);
        if (args[0] == QLatin1String("--whole-child") && args.size() == 4)
            return WholeChild(args[1], args[2], args[3]);
        if (args[0] == QLatin1String("--trimmed-xml") && args.size() == 4)
            return TrimmedXmlChild(args[1], args[2], args[3]);
        if (args[0] == QLatin1String("--items-xml") && args.size() == 3)
            return ItemsXmlChild(args[1], args[2]);
        return 2;
    }
    TBenchOptions options;
    // The default is a Templates folder next to the one that holds the program.
    options.templates = QCoreApplication::applicationDirPath() + QStringLiteral("/../Templates/");
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--templates") && i + 1 < args.size())
            options.templates = args[++i];
        else if (args[i] == QLatin1String("--template") && i + 1 < args.size())
            options.names << args[++i];
        else if (args[i] == QLatin1String("--choices") && i + 1 < args.size()) {
            // Numbers outside the table are dropped here, since they index kChoices later: "0,2,7"
            // gives 0 and 2.
            for (const QString& number : args[++i].split(QLatin1Char(',')))
                if (number.toInt() >= 0 && number.toInt() < int(std::size(kChoices)))
                    options.choices.push_back(number.toInt());
        } else if (args[i] == QLatin1String("--whole"))
            options.whole = true;
        else
            files << args[i];
    }
    if (options.names.isEmpty())
        for (const char* name : kTemplates)
            options.names << QString::fromLatin1(name);
    // Also applies when every number given was out of range.
    if (options.choices.empty())
        options.choices = {0, 1, 2};
    if (files.isEmpty()) {
        std::fputs("usage: bench_html_index FILE... [--templates DIR] [--template NAME]... [--choices 0,1,2] "
                   "[--whole]\n",
                   stderr);
        return 2;
    }
    std::printf("HTML export index pages: peak goal < %ld MB at 100,000 comics for every index choice; "
                "long list CPU at most %.1fx xsltproc (goal)\n",
                kGoalPeakMegabytes, kGoalRatio);
    // The program's own path is what the children are started from. A FAIL verdict is only printed
    // and does not change the exit code.
    for (const QString& file : files)
        BenchFile(QCoreApplication::applicationFilePath(), file, options);
    return 0;
}
