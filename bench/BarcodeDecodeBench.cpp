// One decode attempt of the webcam reader per frame size: the strip cut and
// turned grey, then decoded, on a frame with a comic barcode and on one
// without (the reader's common case between scans). The reader runs this on
// its decoding worker and drops the frames that arrive meanwhile, so the
// time per attempt decides how many frames a second are read.
#include "scanners/cManateeBarcodeScanner.h"
#include "support/BarcodeImages.h"

#include <benchmark/benchmark.h>

namespace {

void DecodeFrame(benchmark::State& state, bool withBarcode)
{
    const int width = int(state.range(0));
    const int height = width * 3 / 4;
    const QImage frame = withBarcode ? ik::test::BarcodeFrame(QStringLiteral("761941341898"), QStringLiteral("01211"),
                                                              width, height, std::max(2, width / 320))
                                     : ik::test::BarcodeFrame(QString(), QString(), width, height);
    const TMWBarcodeScanner scanner;
    for (auto _ : state) {
        QString text;
        QRect line;
        scanner.Scan(frame, text, line);
        benchmark::DoNotOptimize(text);
    }
}

void BM_DecodeWithBarcode(benchmark::State& state) { DecodeFrame(state, true); }
void BM_DecodeEmptyFrame(benchmark::State& state) { DecodeFrame(state, false); }

BENCHMARK(BM_DecodeWithBarcode)->Arg(640)->Arg(1280)->Arg(1920)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeEmptyFrame)->Arg(640)->Arg(1280)->Arg(1920)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
