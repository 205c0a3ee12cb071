// Thumbnails of a folder of full-size JPEG covers: our pool of five workers
// against the image library's own command-line thumbnailer on the same
// covers and the same box (150 by 210, PNG, Lanczos-3), in one run.
//
//   bench_thumbnails [--covers=N] [benchmark options]
#include "storage/VipsInclude.h"
#include "services/ImageUtils.h"
#include "storage/cImageTools.h"
#include "storage/cThumbNails.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Read once, when the covers are first made, so it must be set before the benchmarks run.
int gCovers = 40;

// Covers of a common scan size with detail everywhere (noise over a
// gradient), so decoding costs what a real cover costs.
const QStringList& Covers()
{
    static QTemporaryDir dir;
    static QStringList paths;
    if (paths.isEmpty()) {
        StartImageLibrary();
        const vips::VImage noise = vips::VImage::gaussnoise(1988, 3056, vips::VImage::option()->set("sigma", 40));
        const vips::VImage xy = vips::VImage::xyz(1988, 3056);
        // Across the width x / 8 runs from 0 to 248, and down the height y / 12 from 0 to 254, so
        // the gradients span the 8-bit range. Noise that goes beyond it is clipped by the cast.
        const vips::VImage base = (xy[0] / 8 + noise).bandjoin(xy[1] / 12 + noise).bandjoin(noise + 100);
        // Computes the picture once into memory; otherwise every save below would run the whole
        // chain again.
        const vips::VImage cover = base.cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).copy_memory();
        for (int i = 0; i < gCovers; ++i) {
            const QString path = dir.filePath(QStringLiteral("cover%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            cover.jpegsave(QFile::encodeName(path).constData(), vips::VImage::option()->set("Q", 90));
            paths << path;
        }
    }
    return paths;
}

// Must stay the same box as the --size argument of the command-line run, or the two figures cannot
// be compared.
TThumbParams BoxParams()
{
    TThumbParams params;
    params.Method = TThumbMethod::tmHighQualityFilter;
    params.Size = 150;
    params.Height = 210;
    return params;
}

// The loader is built anew in each pass, so starting and ending its threads counts. Input and
// output names are paired by position.
void BM_PoolOfFive(benchmark::State& state)
{
    const QStringList& covers = Covers();
    QTemporaryDir out;
    for (auto _ : state) {
        TMTThumbNailLoader loader(5);
        for (const QString& cover : covers) {
            loader.InputFilenames() << cover;
            loader.ThumbFilenames() << out.filePath(QFileInfo(cover).completeBaseName() + QStringLiteral(".png"));
        }
        loader.SetThumbParams(BoxParams());
        loader.Start();
        loader.WaitForThreads();
        if (loader.GetProgress() != covers.size())
            state.SkipWithError("not every thumbnail was made");
    }
    // The inverted rate is time divided by covers and passes: 40 covers in 2 seconds give 0.05.
    state.counters["seconds_per_cover"] = benchmark::Counter(
        double(covers.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LibraryThumbnailer(benchmark::State& state)
{
    const QStringList& covers = Covers();
    QTemporaryDir out;
    QStringList arguments{QStringLiteral("--size=150x210"), QStringLiteral("-o"), out.path() + QStringLiteral("/%s.png")};
    arguments << covers;
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("vipsthumbnail"), arguments);
        // Waits without a time limit, and also fails when the program could not be started.
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            state.SkipWithError("vipsthumbnail failed (package libvips-tools)");
    }
    state.counters["seconds_per_cover"] = benchmark::Counter(
        double(covers.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Real time is needed because the work is done in worker threads or another process, which the
// calling thread's processor time leaves out.
BENCHMARK(BM_PoolOfFive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LibraryThumbnailer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // At least one cover, also when the value is not a number and reads as 0.
        if (std::strncmp(argv[i], "--covers=", 9) == 0)
            gCovers = std::max(1, std::atoi(argv[i] + 9));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
