// The items XML and printing's HTML of a collection file opened as a person
// opens it (an ikvgen file), each step in a fresh process of its own so that
// each peak is its own and no step inherits another's heap:
//  - the streamed items XML file (one item's element in memory at a time);
//  - the whole items document in memory (up to 30,000 comics);
//  - the HTML of a continuous printout, transformed in chunks of 50 under a
//    progress process, with the default print template;
//  - the floor: xsltproc with the same template over the streamed items XML
//    of the same comics, in files of 5,000 comics (one file of 100,000 would
//    hold gigabytes), its processor time summed.
// Prints each step's wall and processor time, peak memory, the printout's
// time per comic and its ratio to the floor beside the goal (at most 1.5x;
// per comic at 100,000 within 1.2x of per comic at 10,000: compare runs).
//
// Usage: bench_output FILE [templates folder]   (the Templates folder of the
// sources by default).
#include "ComicGenerator.h"

#include "comic/cComicRoot.h"
#include "model/cData.h"
#include "output/cPrintHtmlProcess.h"
#include "output/cXmlProcess.h"
#include "platform/xml/XmlDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The figures a step prints as its last line, for the parent to read.
void Report(const char* step, const QElapsedTimer& wall, double cpuStart, int count)
{
    std::printf("RESULT %s %.1f %.1f %ld %d\n", step, Ms(wall), CpuMs() - cpuStart, PeakMegabytes(), count);
    std::fflush(stdout);
}

std::unique_ptr<TComicRoot> Open(const QString& file, TDataRefList& items)
{
    std::unique_ptr<TComicRoot> root = NewComicRoot();
    QString error;
    if (!ReadCollectionFile(*root, file, error)) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(file), qPrintable(error));
        std::exit(1);
    }
    for (TDataItem* item : *root->ItemList())
        items.Add(item);
    return root;
}

int RunStep(const QString& step, const QString& file, const QString& templates, const QString& folder)
{
    TGeneratorSession session;
    TDataRefList items(nullptr, nullptr);
    std::unique_ptr<TComicRoot> root = Open(file, items);
    const int count = items.Count();
    QElapsedTimer wall;
    wall.start();
    const double cpu = CpuMs();
    if (step == QLatin1String("stream") || step == QLatin1String("pieces")) {
        TXmlProcess process(nullptr, root.get());
        process.mList = &items;
        process.Init();
        if (step == QLatin1String("stream")) {
            process.WriteItemsXmlFile(QDir(folder).filePath("items.xml"), -1, -1);
        } else {
            // The floor's input, outside the timed steps.
            constexpr int kPiece = 5000;
            for (int first = 0; first < count; first += kPiece)
                process.WriteItemsXmlFile(QDir(folder).filePath(QStringLiteral("piece%1.xml").arg(first / kPiece)),
                                          first, std::min(count, first + kPiece) - 1);
        }
        Report(qPrintable(step), wall, cpu, count);
    } else if (step == QLatin1String("document")) {
        TXmlDocument document;
        root->CreateXMLDocument(document, &items, QString(), false);
        Report("document", wall, cpu, count);
    } else if (step == QLatin1String("print")) {
        TPrintHtmlProcess print(nullptr, root.get());
        print.mList = &items;
        print.mDetailsTemplateFile = QDir(templates).filePath("print_item_details.xsl");
        if (!print.Init()) {
            std::fprintf(stderr, "no print template at %s\n", qPrintable(print.mDetailsTemplateFile));
            return 1;
        }
        wall.restart();
        const double printCpu = CpuMs();
        print.InitProcess();
        QString html;
        QString error;
        const bool built = print.BuildPrintHtml({-1, -1, 540, false, true, false}, html, error);
        print.ExitProcess();
        if (!built) {
            std::fprintf(stderr, "printout failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("printout: %.1f MB of HTML\n", static_cast<double>(html.toUtf8().size()) / 1e6);
        Report("print", wall, printCpu, count);
    } else {
        return 2;
    }
    return 0;
}

struct TStepFigures {
    double wall = 0;
    double cpu = 0;
    long peak = 0;
    int count = 0;
};

// Runs one step in a child process of this program.
bool Child(const QString& step, const QString& file, const QString& templates, const QString& folder,
           TStepFigures& figures)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--step", step, file, templates, folder});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::printf("step %s failed\n", qPrintable(step));
        return false;
    }
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT ")) {
            if (!line.isEmpty())
                std::printf("  %s\n", line.constData());
            continue;
        }
        const QList<QByteArray> parts = line.split(' ');
        figures = {parts.value(2).toDouble(), parts.value(3).toDouble(), parts.value(4).toLong(), parts.value(5).toInt()};
    }
    std::printf("%-22s wall %9.0f ms  cpu %9.0f ms  peak %6ld MB\n", qPrintable(step), figures.wall, figures.cpu,
                figures.peak);
    return true;
}

// xsltproc with the print template over each piece, as the printout sets
// its parameters; the children's processor time and the largest peak.
bool Floor(const QString& templates, const QString& folder, TStepFigures& figures)
{
    const QString xsl = QDir(templates).filePath("print_item_details.xsl");
    QElapsedTimer wall;
    wall.start();
    const QStringList pieces = QDir(folder).entryList({"piece*.xml"}, QDir::Files);
    for (const QString& piece : pieces) {
        // Under time(1): its processor time and peak are its own.
        QProcess xsltproc;
        xsltproc.setStandardOutputFile(QDir(folder).filePath("floor.html"));
        xsltproc.start("/usr/bin/time", {"-f", "%U %S %M", "xsltproc", "--stringparam", "templatetype", "print",
                                         "--stringparam", "mybasepath", QDir(templates).absolutePath() + "/", xsl,
                                         QDir(folder).filePath(piece)});
        if (!xsltproc.waitForFinished(-1) || xsltproc.exitCode() != 0) {
            std::printf("xsltproc failed on %s\n", qPrintable(piece));
            return false;
        }
        const QList<QByteArray> times = xsltproc.readAllStandardError().trimmed().split('\n').last().split(' ');
        figures.cpu += (times.value(0).toDouble() + times.value(1).toDouble()) * 1e3;
        figures.peak = std::max(figures.peak, times.value(2).toLong() / 1024);
    }
    figures.wall = Ms(wall);
    std::printf("%-22s wall %9.0f ms  cpu %9.0f ms  peak %6ld MB  (%lld files)\n", "floor: xsltproc", figures.wall,
                figures.cpu, figures.peak, static_cast<long long>(pieces.size()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args[0] == QLatin1String("--step"))
        return RunStep(args[1], args[2], args[3], args[4]);
    if (args.isEmpty() || args.size() > 2) {
        std::fputs("usage: bench_output FILE [templates folder]\n", stderr);
        return 2;
    }
    const QString file = QFileInfo(args[0]).absoluteFilePath();
    const QString templates = args.size() > 1 ? args[1] : QStringLiteral(IK_TEMPLATES_DIR);
    std::printf("load average %.2f\n", LoadAverage());
    QTemporaryDir dir;
    TStepFigures stream, document, print, pieces, floor;
    if (!Child("stream", file, templates, dir.path(), stream))
        return 1;
    // The whole document holds about 86 KB a comic: past 30,000 comics it
    // would take gigabytes of a shared machine.
    if (stream.count <= 30000) {
        if (!Child("document", file, templates, dir.path(), document))
            return 1;
    } else {
        std::printf("%-22s skipped above 30,000 comics (about %.0f MB)\n", "document", stream.count * 0.086);
    }
    if (!Child("print", file, templates, dir.path(), print) || !Child("pieces", file, templates, dir.path(), pieces))
        return 1;
    QFile::remove(QDir(dir.path()).filePath("items.xml"));
    if (!Floor(templates, dir.path(), floor))
        return 1;
    const double ratio = floor.cpu > 0 ? print.cpu / floor.cpu : 0;
    std::printf("\n%d comics: printout cpu %.0f ms = %.3f ms a comic; xsltproc %.0f ms = %.3f ms a comic\n",
                print.count, print.cpu, print.cpu / print.count, floor.cpu, floor.cpu / print.count);
    std::printf("printout / xsltproc cpu: %.2fx  goal at most 1.5x: %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    return 0;
}
