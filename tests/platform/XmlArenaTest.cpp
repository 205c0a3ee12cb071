// The XML arena: what is made within a use reads whole during it; what is
// parsed or compiled within one, or made before it or on another thread,
// outlives it; its room is taken again by each use rather than growing.
#include "platform/xml/XmlArena.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XsltProcessor.h"

#include <gtest/gtest.h>

#include <QString>
#include <thread>

namespace {

// A list of rows with long texts: reallocs of growing buffers and many
// small nodes.
void FillRows(TXmlDocument& document, int rows)
{
    TXmlElement list = document.CreateDocumentElement(QStringLiteral("list"));
    for (int row = 0; row < rows; ++row) {
        TXmlElement item = list.AppendChild(QStringLiteral("row"));
        item.SetAttribute(QStringLiteral("n"), QString::number(row));
        item.AppendText(QStringLiteral("text %1 ").arg(row).repeated(1 + row % 7));
        item.AppendCData(QStringLiteral("cdata"));
    }
}

QByteArray Rows(int rows)
{
    TXmlDocument document;
    FillRows(document, rows);
    return document.ToBytes(true);
}

const QByteArray kSheet = R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/list"><xsl:value-of select="count(row)"/>:<xsl:value-of select="row[last()]/@n"/></xsl:template>
</xsl:stylesheet>)xsl";

} // namespace

TEST(XmlArena, DocumentsMadeInAUseReadAsOnesMadeInTheHeap)
{
    if (!TXmlArena::Enabled())
        GTEST_SKIP() << "the sanitizer build gives libxml2 the general heap";
    const QByteArray expected = Rows(3000);
    TXsltProcessor processor;
    ASSERT_TRUE(processor.LoadStylesheetFromBytes(kSheet));
    TXmlArena arena;
    ASSERT_TRUE(arena.Active());
    std::size_t firstHighWater = 0;
    for (int use = 0; use < 3; ++use) {
        QByteArray written;
        QByteArray transformed;
        {
            const TXmlArena::TUse inArena(arena);
            TXmlDocument document;
            FillRows(document, 3000);
            written = document.ToBytes(true);
            ASSERT_TRUE(processor.Transform(document, transformed)) << processor.ErrorText().toStdString();
        }
        EXPECT_EQ(written, expected) << "use " << use;
        EXPECT_EQ(transformed, "3000:2999");
        // Each use starts the region over: the same work needs no more room.
        if (use == 0)
            firstHighWater = arena.HighWater();
        EXPECT_GT(arena.HighWater(), 0u);
        EXPECT_EQ(arena.HighWater(), firstHighWater);
    }
}

TEST(XmlArena, WhatMayOutliveAUseIsMadeInTheHeap)
{
    if (!TXmlArena::Enabled())
        GTEST_SKIP() << "the sanitizer build gives libxml2 the general heap";
    TXmlDocument before;
    FillRows(before, 50);
    const QByteArray beforeBytes = before.ToBytes(true);
    TXmlDocument parsed;
    TXsltProcessor processor;
    TXmlDocument fromThread;
    TXmlArena arena;
    ASSERT_TRUE(arena.Active());
    {
        const TXmlArena::TUse inArena(arena);
        ASSERT_TRUE(parsed.LoadFromBytes(Rows(40)));
        ASSERT_TRUE(processor.LoadStylesheetFromBytes(kSheet));
        // Another thread's documents never come from this thread's arena.
        std::thread([&fromThread] { FillRows(fromThread, 30); }).join();
        // A document of the heap freed within the use goes back to the heap.
        TXmlDocument dropped;
        FillRows(dropped, 10);
        before.ToBytes(true);
    }
    // Later uses write over the region's earlier contents.
    for (int use = 0; use < 2; ++use) {
        const TXmlArena::TUse inArena(arena);
        TXmlDocument scratch;
        FillRows(scratch, 2000);
    }
    EXPECT_EQ(parsed.ToBytes(true), Rows(40));
    EXPECT_EQ(fromThread.ToBytes(true), Rows(30));
    EXPECT_EQ(before.ToBytes(true), beforeBytes);
    QByteArray output;
    ASSERT_TRUE(processor.Transform(parsed, output)) << processor.ErrorText().toStdString();
    EXPECT_EQ(output, "40:39");
}

TEST(XmlArena, OneThreadHoldsTheRegionAtATime)
{
    if (!TXmlArena::Enabled())
        GTEST_SKIP() << "the sanitizer build gives libxml2 the general heap";
    {
        TXmlArena first;
        ASSERT_TRUE(first.Active());
        TXmlArena second;
        EXPECT_FALSE(second.Active());
        bool otherThread = true;
        std::thread([&otherThread] { otherThread = TXmlArena().Active(); }).join();
        EXPECT_FALSE(otherThread);
        // An inactive arena's use leaves everything in the heap.
        QByteArray bytes;
        {
            const TXmlArena::TUse inHeap(second);
            TXmlDocument document;
            FillRows(document, 20);
            bytes = document.ToBytes(true);
        }
        EXPECT_EQ(bytes, Rows(20));
        EXPECT_EQ(second.HighWater(), 0u);
    }
    EXPECT_TRUE(TXmlArena().Active()) << "given back when its holder ends";
}
