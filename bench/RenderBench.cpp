// Rendering of a typical comic's details page: the item XML enriched with
// the collection's texts and field list, through the template's XSL with
// its five parameters, then adapted (base folder, font, inlined script).
#include "global/dGlobal.h"
#include "model/ModelFixtures.h"
#include "model/cTemplate.h"
#include "platform/xml/XmlDocument.h"
#include "services/cComicPrefs.h"
#include "storage/dBookBase.h"
#include "support/DetailsPageFixture.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
class TBenchRoot : public ik::test::TTestRoot {
public:
    QString getXMLItemTag() override { return QStringLiteral("comic"); }
    // Appends one field element per id to the given element. The text is the id without its first
    // two characters, since id + 2 moves the pointer past "tt": "ttCredits" gives the text
    // "Credits".
    void AddTemplateTextsToXMLNode(TXmlElement& element) override
    {
        for (const char* id : {"ttComicDetails", "ttProductDetails", "ttPersonalDetails", "ttValueDetails",
                               "ttCredits", "ttCharacters", "ttStories"}) {
            TXmlElement field = element.AppendChild(QStringLiteral("field"));
            field.SetAttribute(QStringLiteral("id"), QString::fromLatin1(id));
            field.AppendText(QString::fromLatin1(id + 2));
        }
    }
};

// Members are destroyed in reverse order, so dir, declared first, goes last and removes the
// template folder only after the module and root are gone.
struct TSetup {
    TSetup()
    {
        folder = dir.path() + QStringLiteral("/templates/");
        ik::test::WriteDetailsTemplate(folder);
        details.mFolderName = folder;
        details.mXSLFilename = QStringLiteral("details.xsl");
        look.mFilename = QStringLiteral("details.css");
        // Registers the address of a member, so this object must stay where it was built; main
        // keeps it on the heap.
        SetCurrentRoot(&root);
    }
    QTemporaryDir dir;
    QString folder;
    TTemplate details;
    TStyleSheetItem look;
    TBenchRoot root;
    TdmBookBase book;
    TdmGlobal module{nullptr};
};

// Not owning: main holds the object and sets this before the benchmarks run, because a benchmark
// function receives only its State.
TSetup* gSetup = nullptr;

void BM_DetailsPageXmlToHtml(benchmark::State& state)
{
    TSetup& setup = *gSetup;
    const QString xml = ik::test::ComicDocument();
    // One untimed render first: a page without the expected title ends the benchmark with an error
    // instead of timing a failed render.
    if (!setup.module.RenderXMLToHTML(xml, &setup.details, &setup.look, 800, 600, true).contains("Harbor Lights")) {
        state.SkipWithError("the page did not render");
        return;
    }
    // Each pass times both steps, the transform and the adaptation of its page; the XML is built
    // once, outside the loop.
    for (auto _ : state) {
        const QString page =
            setup.module.RenderXMLToHTML(xml, &setup.details, &setup.look, 800, 600, true);
        benchmark::DoNotOptimize(setup.module.AdaptHTML(&setup.details, page));
    }
    state.counters["xml_bytes"] = double(xml.size());
}
BENCHMARK(BM_DetailsPageXmlToHtml)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform when constructed; a value already
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and folders of a test user, never the real ones.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    CreateGlobalPrefs();
    auto setup = std::make_unique<TSetup>();
    gSetup = setup.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Undoes the set-up in reverse, while the application still exists: the fixture goes before
    // the preferences created ahead of it.
    setup.reset();
    FreeGlobalPrefs();
    return 0;
}
