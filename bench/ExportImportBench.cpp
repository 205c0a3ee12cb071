// The exports and imports at collection size, each a separate child run so
// its peak memory is its own: the HTML export (one long index and the
// details pages, no images), its index transformation beside xsltproc on the
// same items XML file and style sheet, each read from the files and writing
// its page to a file, the text export, the XML export, and the
// XML import of that export into the same collection (every comic equal).
//
// Usage: bench_export_import [count] [templates folder]   (100,000 and the
// Templates folder beside the program by default). A plain program that
// prints its figures; run by hand.
//        bench_export_import --import FILE...   the XML import of collection
// files (from ikvgen): each file's items XML imported into the same
// collection and into an empty one, CPU time beside xmllint --stream of the
// same file, the ratio against the 3 allowed and the peak against 800 MB.
#include "BenchTiming.h"
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "model/cFieldRefs.h"
#include "output/cExport.h"
#include "output/cExportHtmlProcess.h"
#include "output/cImportXml.h"
#include "output/cXmlProcess.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "services/MessageDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void Report(const char* step, const QElapsedTimer& timer, long before)
{
    std::printf("%-34s %9.0f ms   peak %5ld MB (%+ld MB over the collection)\n", step, Ms(timer), PeakMegabytes(),
                PeakMegabytes() - before);
}

// Wall and CPU time (user and system) of one run.
struct TRunTime {
    double wall = 0;
    double cpu = 0;
};

double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The parameters the export passes to its index template in the html step.
const QList<QPair<QString, bool>> kIndexParameters = {{QStringLiteral("details"), true},
                                                      {QStringLiteral("thumbnails"), false}};

// Ours as the export meets it from the files: read and compile the style
// sheet, parse the items XML, transform, serialise and write the page.
TRunTime OursFromFiles(const QString& xml, const QString& xsl, const QString& output, double phases[4])
{
    const double cpu = CpuMs(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    TXsltProcessor processor;
    if (!processor.LoadStylesheetFromFile(xsl))
        std::printf("   style sheet FAILED: %s\n", qPrintable(processor.ErrorText()));
    for (const auto& parameter : kIndexParameters)
        processor.SetBooleanParameter(parameter.first, parameter.second);
    phases[0] = Ms(timer);
    TXmlDocument document;
    if (!document.LoadFromFile(xml))
        std::printf("   items XML FAILED: %s\n", qPrintable(document.ErrorText()));
    phases[1] = Ms(timer);
    QByteArray bytes;
    if (!processor.Transform(document, bytes))
        std::printf("   transformation FAILED: %s\n", qPrintable(processor.ErrorText()));
    phases[2] = Ms(timer);
    QFile file(output);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::printf("   writing %s FAILED\n", qPrintable(output));
    file.close();
    phases[3] = Ms(timer);
    return {Ms(timer), CpuMs(RUSAGE_SELF) - cpu};
}

// xsltproc on the same files with the same parameters, its start included.
TRunTime XsltprocFromFiles(const QString& xsltproc, const QString& xml, const QString& xsl, const QString& output)
{
    QStringList arguments;
    for (const auto& parameter : kIndexParameters)
        arguments << QStringLiteral("--param") << parameter.first
                  << (parameter.second ? QStringLiteral("true()") : QStringLiteral("false()"));
    arguments << QStringLiteral("-o") << output << xsl << xml;
    const double cpu = CpuMs(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    QProcess child;
    child.start(xsltproc, arguments);
    child.waitForFinished(-1);
    const TRunTime run{Ms(timer), CpuMs(RUSAGE_CHILDREN) - cpu};
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        std::printf("   xsltproc FAILED: %s\n", child.readAllStandardError().constData());
    return run;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both ways in turn, three times each; the medians and their ratio against
// the 1.2 the export is held to.
void CompareIndexTransformation(const QString& xml, const QString& xsl, const QString& folder)
{
    const QString xsltproc = QStandardPaths::findExecutable(QStringLiteral("xsltproc"));
    if (xsltproc.isEmpty()) {
        std::printf("index transformation: xsltproc not found (apt install xsltproc)\n");
        return;
    }
    std::printf("index transformation of %s (%.1f MB) with %s\n", qPrintable(QFileInfo(xml).fileName()),
                QFileInfo(xml).size() / 1e6, qPrintable(QFileInfo(xsl).fileName()));
    const QString oursOut = folder + QStringLiteral("/ours.html");
    const QString theirsOut = folder + QStringLiteral("/xsltproc.html");
    std::vector<double> oursWall, oursCpu, theirsWall, theirsCpu;
    for (int run = 0; run < 3; ++run) {
        double phases[4];
        const TRunTime ours = OursFromFiles(xml, xsl, oursOut, phases);
        const TRunTime theirs = XsltprocFromFiles(xsltproc, xml, xsl, theirsOut);
        std::printf("   run %d: ours %6.0f ms (cpu %6.0f; sheet %.0f, parse %.0f, transform+serialise %.0f, write %.0f)"
                    "   xsltproc %6.0f ms (cpu %6.0f)\n",
                    run + 1, ours.wall, ours.cpu, phases[0], phases[1] - phases[0], phases[2] - phases[1],
                    phases[3] - phases[2], theirs.wall, theirs.cpu);
        oursWall.push_back(ours.wall);
        oursCpu.push_back(ours.cpu);
        theirsWall.push_back(theirs.wall);
        theirsCpu.push_back(theirs.cpu);
    }
    const QByteArray oursBytes = FileBytes(oursOut);
    const QByteArray theirsBytes = FileBytes(theirsOut);
    std::printf("   outputs: ours %.1f MB, xsltproc %.1f MB, %s\n", oursBytes.size() / 1e6, theirsBytes.size() / 1e6,
                oursBytes == theirsBytes ? "identical" : "DIFFERENT");
    const double wallRatio = Median(oursWall) / Median(theirsWall);
    const double cpuRatio = Median(oursCpu) / Median(theirsCpu);
    std::printf("%-34s %9.0f ms   xsltproc %.0f ms   ratio %.2f (cpu %.0f / %.0f ms, ratio %.2f)   %s (<= 1.2)\n",
                "index transformation (median)", Median(oursWall), Median(theirsWall), wallRatio, Median(oursCpu),
                Median(theirsCpu), cpuRatio, wallRatio <= 1.2 ? "PASS" : "FAIL");
}
// --- The XML import of collection files, beside xmllint --stream ---

constexpr double kImportGoalRatio = 3.0;
constexpr double kImportGoalPeakMb = 800;

// One import step of a collection file, in this process: "export" writes the
// items XML of the file's comics, "same" imports it into the collection it
// came from (every comic equal), "empty" into an empty collection. Prints
// "IMPORT <cpu ms> <peak MB> <counted> <comics after>".
int ImportStep(const QString& step, const QString& file, const QString& xml)
{
    SetInfoMessageHandler([](const QString&) {});
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    if (step != QLatin1String("empty") && !ReadCollectionFile(*root, file, error)) {
        std::printf("cannot read %s: %s\n", qPrintable(file), qPrintable(error));
        return 1;
    }
    if (step == QLatin1String("export")) {
        TDataRefList items(nullptr, nullptr);
        for (TDataItem* item : *root->ItemList())
            items.Add(item);
        TXmlProcess writer(nullptr, root.get());
        writer.mList = &items;
        writer.WriteItemsXmlFile(xml, -1, -1);
        return QFileInfo(xml).size() > 0 ? 0 : 1;
    }
    const double cpu = CpuMs(RUSAGE_SELF);
    TImportXML import(nullptr, root.get());
    import.mDataFileName = xml;
    import.mQuiet = true;
    import.DoImport();
    if (!import.mError.isEmpty())
        std::printf("   import FAILED: %s\n", qPrintable(import.mError));
    std::printf("   %zu comics replaced (found different from the collection's)\n", import.mReplaced.size());
    std::printf("IMPORT %.1f %ld %d %d\n", CpuMs(RUSAGE_SELF) - cpu, PeakMegabytes(), import.mNrAdded,
                root->ItemList()->Count());
    return 0;
}

struct TImportRun {
    double cpu = 0;
    double peak = 0;
    int counted = 0;
    int after = 0;
};

TImportRun RunImportStep(const QString& step, const QString& file, const QString& xml)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-step"), step, file, xml});
    child.waitForFinished(-1);
    TImportRun run;
    for (const QByteArray& line : child.readAll().split('\n')) {
        if (line.startsWith("IMPORT ")) {
            const QList<QByteArray> v = line.split(' ');
            run = {v.value(1).toDouble(), v.value(2).toDouble(), v.value(3).toInt(), v.value(4).toInt()};
        } else if (!line.trimmed().isEmpty() && !line.contains("XDG_RUNTIME_DIR")) {
            std::printf("%s\n", line.constData());
        }
    }
    return run;
}

// The floor: libxml2's streaming reader over the same file, the median CPU
// time of three runs (one run on a loaded machine strays by a fifth).
double XmllintStream(const QString& xml)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return 0;
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        const double cpu = CpuMs(RUSAGE_CHILDREN);
        QProcess child;
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(xmllint, {QStringLiteral("--stream"), QStringLiteral("--noout"), xml});
        child.waitForFinished(-1);
        runs.push_back(CpuMs(RUSAGE_CHILDREN) - cpu);
    }
    return Median(runs);
}

// For each collection file: its items XML, then the import into the same
// collection and into an empty one, each in a process of its own, each
// against xmllint --stream of the same file.
int CompareImports(const QStringList& files)
{
    std::printf("load average at start: %.2f\n", LoadAverage());
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        std::printf("xmllint not found (apt install libxml2-utils): no floor\n");
    QTemporaryDir dir;
    std::printf("%-14s %-6s %10s %10s %11s %7s %8s  %s\n", "file", "into", "import ms", "xmllint ms", "MB of XML",
                "ratio", "peak MB", "verdict");
    for (const QString& file : files) {
        const QString xml = dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".xml"));
        if (RunImportStep(QStringLiteral("export"), file, xml).cpu < 0 || !QFileInfo(xml).isFile()) {
            std::printf("%s: the items XML could not be written\n", qPrintable(file));
            continue;
        }
        // Short runs stray most on a loaded machine: files under half a
        // gigabyte are imported three times, the median time taken.
        const int repeats = QFileInfo(xml).size() < 500'000'000 ? 3 : 1;
        for (const char* into : {"same", "empty"}) {
            std::vector<double> times;
            TImportRun run;
            for (int r = 0; r < repeats; ++r) {
                const TImportRun one = RunImportStep(QString::fromLatin1(into), file, xml);
                times.push_back(one.cpu);
                run = {0, std::max(run.peak, one.peak), one.counted, one.after};
            }
            run.cpu = Median(times);
            // The floor beside each import, in the same load.
            const double floor = XmllintStream(xml);
            const double ratio = floor > 0 ? run.cpu / floor : 0;
            const bool pass = floor > 0 && ratio <= kImportGoalRatio && run.peak < kImportGoalPeakMb;
            std::printf("%-14s %-6s %10.0f %10.0f %11.1f %7.2f %8.0f  %s (ratio <= %.0f, peak < %.0f MB; %d "
                        "counted, %d after; load %.2f)\n",
                        qPrintable(QFileInfo(file).fileName()), into, run.cpu, floor, QFileInfo(xml).size() / 1e6,
                        ratio, run.peak, pass ? "PASS" : "FAIL", kImportGoalRatio, kImportGoalPeakMb, run.counted,
                        run.after, LoadAverage());
        }
        QFile::remove(xml);
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--import-step") && arguments.size() == 4)
        return ImportStep(arguments.at(1), arguments.at(2), arguments.at(3));
    if (arguments.value(0) == QLatin1String("--import"))
        return CompareImports(arguments.mid(1));
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const QString templates = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                       : QCoreApplication::applicationDirPath() + QStringLiteral("/../Templates/");
    const QString step = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (step.isEmpty()) {
        // Each step in a child of its own: peaks are not carried over.
        for (const char* name : {"html", "index", "text", "xml", "import"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(count), templates, QString::fromLatin1(name)});
            child.waitForFinished(-1);
        }
        return 0;
    }
    SetInfoMessageHandler([](const QString&) {});
    SetYesNoHandler([](const QString&) { return mrYes; });
    TGeneratorSession session;
    std::unique_ptr<TComicRoot> root = GenerateComicCollection(count, 23);
    TDataRefList items(nullptr, nullptr);
    for (TDataItem* item : *root->ItemList())
        items.Add(item);
    const long base = PeakMegabytes();
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();

    if (step == QLatin1String("html")) {
        TExportHtmlProcess process(nullptr, root.get());
        process.mList = &items;
        process.mDestinationFolder = dir.filePath(QStringLiteral("site"));
        process.mIndexFilename = QStringLiteral("index.html");
        process.mIndexTemplateFile = QDir(templates).filePath(QStringLiteral("exportindex_item_standard.xsl"));
        process.mDetailsTemplateFile = QDir(templates).filePath(QStringLiteral("exportdetails_item_standard.xsl"));
        process.mCreateDetailPages = true;
        process.mCreateThumbnails = false;
        process.mCopyImages = false;
        process.mItemsPerIndexPage = -1;
        process.mInsertNavigationBlock = true;
        process.mSortField = root->MetaInfo()->FieldList().getField(root->GetFieldIDForFirstLetter());
        const bool done = process.DoExport();
        Report(done ? "HTML export (long index + details)" : "HTML export FAILED", timer, base);
        std::printf("   index page %.1f MB, %lld details pages\n",
                    QFileInfo(dir.filePath(QStringLiteral("site/index.html"))).size() / 1e6,
                    static_cast<long long>(QDir(dir.filePath(QStringLiteral("site/details"))).count() - 2));
    } else if (step == QLatin1String("index")) {
        // The index transformation alone, ours beside xsltproc on the same files.
        const QString xml = dir.filePath(QStringLiteral("items.xml"));
        const QString xsl = QDir(templates).filePath(QStringLiteral("exportindex_item_standard.xsl"));
        TXmlProcess writer(nullptr, root.get());
        writer.mList = &items;
        writer.WriteItemsXmlFile(xml, -1, -1);
        CompareIndexTransformation(xml, xsl, dir.path());
    } else if (step == QLatin1String("text")) {
        TExportAscii exporter(nullptr);
        exporter.mList = &items;
        TColumnFieldRefList columns(nullptr, nullptr, TListType(2));
        columns.ResetToDefault();
        exporter.SetColumnFields(&columns);
        exporter.mEncoding = TExportEncoding::Utf8;
        exporter.mFileName = dir.filePath(QStringLiteral("items.txt"));
        exporter.DoExport(2147483647, TExportDestination::edFile);
        Report("text export", timer, base);
    } else if (step == QLatin1String("xml") || step == QLatin1String("import")) {
        TXmlProcess process(nullptr, root.get());
        process.mList = &items;
        const QString xml = dir.filePath(QStringLiteral("items.xml"));
        process.WriteItemsXmlFile(xml, -1, -1);
        if (step == QLatin1String("xml")) {
            Report("XML export", timer, base);
        } else {
            timer.restart();
            TImportXML import(nullptr, root.get());
            import.mDataFileName = xml;
            import.mQuiet = true;
            import.DoImport();
            Report("XML import (all equal)", timer, base);
            std::printf("   %d counted, %d comics after\n", import.mNrAdded, root->ItemList()->Count());
        }
    }
    return 0;
}
