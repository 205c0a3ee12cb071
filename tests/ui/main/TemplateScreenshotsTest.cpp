// Pictures of every default template in each of its looks, drawn by the
// program's web view in the program's light and dark skins: each page shows
// its text, and every run of text stands out from what lies behind it. The
// pictures are kept in the build tree for a person to look at.
#include "ui/main/DetailsFixtures.h"

#include "model/cTemplate.h"
#include "output/OutputFixtures.h"
#include "output/cPrintHtmlProcess.h"
#include "platform/browser/WebBrowser.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"
#include "support/DrawnContrast.h"
#include "ui/common/cAppSkins.h"
#include "ui/main/cDetailsPage.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace ik::test;

namespace {

// Text needs this contrast to its background. Letters are drawn smoothed,
// so a thin letter may never reach its full colour: a little below the
// readable contrast of the skins' own lists is allowed.
constexpr double kTemplateTextContrast = 4.0;

QString FolderOf(const QString& file)
{
    return QFileInfo(file).absolutePath() + QLatin1Char('/');
}

// The page of a look as the program makes it for its use: a printout
// through the print process, the details page with its after-touches, and
// the preview and export pages from the item document.
QString PageOf(TOutputCollection& collection, TComic* full, const TTemplate& entry, const TStyleSheetItem& look)
{
    const QString type = entry.mTemplateType;
    if (type == kTemplateTypePrint) {
        TPrintLayout layout;
        layout.itemsPerPage = -1;
        layout.thumbnailColumns = entry.mGenerateTableCols;
        layout.pageWidth = 540;
        layout.thumbnailTemplate = entry.mGenerateTableIncThumbs;
        layout.stitch = entry.mSupportsStitching;
        QString html, error;
        EXPECT_TRUE(TPrintHtmlProcess::GenerateHtml(collection.root, &collection.items, entry.FileName(),
                                                    entry.mFolderName + look.mFilename, layout, html, error))
            << error.toStdString();
        return InsertBaseBeforeLinks(html, entry.FileName());
    }
    TDataRefList one(nullptr, nullptr);
    one.Add(full);
    TXmlDocument document;
    collection.root.CreateXMLDocument(document, type == kTemplateTypeExportIndex ? &collection.items : &one,
                                      entry.FileName(), false);
    TXsltProcessor processor;
    EXPECT_TRUE(processor.LoadStylesheetFromFile(entry.FileName())) << processor.ErrorText().toStdString();
    processor.SetParameter("stylesheet", look.mFilename);
    processor.SetParameter("templatetype", type);
    processor.SetParameter("mybasepath", FolderOf(entry.FileName()));
    processor.SetNumberParameter("pagewidth", 760);
    processor.SetNumberParameter("pageheight", 560);
    QByteArray output;
    EXPECT_TRUE(processor.Transform(document, output)) << processor.ErrorText().toStdString();
    const QString page = QString::fromUtf8(output);
    if (type != kTemplateTypeView)
        return page;
    TDetailsPageLook details;
    details.templateFolder = FolderOf(entry.FileName());
    details.htmlExtComp = entry.mHtmlExtComp;
    return PostProcessDetailsPage(page, details);
}

// Every visible run of text inside the view, in view pixels, with its text.
struct TTextRun {
    QRect area;
    QString text;
};

QList<TTextRun> TextRuns(QWebEnginePage* page)
{
    static const QString script = QStringLiteral(R"((function() {
        var runs = [];
        var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (var node = walker.nextNode(); node; node = walker.nextNode()) {
            var text = node.textContent.trim();
            if (!text || !node.parentElement) continue;
            var style = getComputedStyle(node.parentElement);
            if (style.visibility !== 'visible' || style.display === 'none') continue;
            var range = document.createRange();
            range.selectNodeContents(node);
            var boxes = range.getClientRects();
            for (var i = 0; i < boxes.length; ++i) {
                var b = boxes[i];
                if (b.width < 4 || b.height < 6 || b.left < 0 || b.top < 0 ||
                    b.right > innerWidth || b.bottom > innerHeight) continue;
                runs.push([Math.floor(b.left), Math.floor(b.top), Math.ceil(b.width), Math.ceil(b.height),
                           text.substring(0, 40)]);
            }
        }
        return runs;
    })())");
    bool finished = false;
    QList<TTextRun> runs;
    page->runJavaScript(script, [&](const QVariant& value) {
        for (const QVariant& entry : value.toList()) {
            const QVariantList run = entry.toList();
            if (run.size() == 5)
                runs.push_back({QRect(run[0].toInt(), run[1].toInt(), run[2].toInt(), run[3].toInt()),
                                run[4].toString()});
        }
        finished = true;
    });
    EXPECT_TRUE(RunEventsUntil([&] { return finished; }));
    return runs;
}

int ColourCount(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            colours.insert(picture.pixel(x, y) | 0xFF000000u);
    return int(colours.size());
}

} // namespace

TEST(TemplateScreenshots, EveryDefaultLookIsReadableInBothSkins)
{
    TOutputCollection collection(6);
    TComic* full = AddFullComic(collection.root);
    collection.items.Add(full);
    TTemplateList list;
    list.Init("Comic", DefaultTemplatesFolder(), QString());
    ASSERT_FALSE(list.Templates().empty());
    const QString pictures = BuildDir() + QStringLiteral("/screenshots/templates/");
    QDir().mkpath(pictures);

    const int skinBefore = Prefs->SkinType();
    QSet<QString> types;
    for (const int skin : {kSkinLight, kSkinDark}) {
        Prefs->SetSkinType(skin);
        const QString skinName = skin == kSkinDark ? QStringLiteral("darkskin") : QStringLiteral("lightskin");
        for (const auto& entry : list.Templates()) {
            types.insert(entry->mTemplateType);
            for (const auto& look : entry->mStyleSheetList) {
                const std::string name = (QFileInfo(look->mFilename).completeBaseName() + " in " + skinName).toStdString();
                const QString page = PageOf(collection, full, *entry, *look);
                ASSERT_FALSE(page.isEmpty()) << name;
                TWebBrowser view;
                TAppSkins::ApplySkin(&view);
                view.resize(760, 560);
                bool loaded = false;
                QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded](bool) { loaded = true; });
                view.LoadHtml(page, QUrl::fromLocalFile(FolderOf(entry->FileName())));
                view.show();
                ASSERT_TRUE(RunEventsUntil([&] { return loaded; })) << name;
                const QList<TTextRun> runs = TextRuns(view.page());
                // The stylesheet and the engine's drawing have landed.
                RunEventsFor(400);
                const QImage picture = view.grab().toImage();
                EXPECT_TRUE(picture.save(pictures + QString::fromStdString(name).replace(' ', '_') + ".png")) << name;

                EXPECT_GE(runs.size(), 3) << name << ": the page shows its text";
                EXPECT_GT(ColourCount(picture), 2) << name << ": not a blank page";
                for (const TTextRun& run : runs) {
                    const double contrast = DrawnTextContrast(picture, run.area);
                    EXPECT_GE(contrast, kTemplateTextContrast)
                        << name << ": \"" << run.text.toStdString() << "\" at " << run.area.x() << ","
                        << run.area.y();
                }
            }
        }
    }
    Prefs->SetSkinType(skinBefore);
    // Every use of the default set was drawn.
    for (const QString& type : {kTemplateTypeView, kTemplateTypePreview, kTemplateTypeExportIndex,
                                kTemplateTypeExportDetails, kTemplateTypePrint})
        EXPECT_TRUE(types.contains(type)) << type.toStdString();
}
