/*
 * Supplies both halves of a details page: a template on disk and, separately, the comic XML to
 * feed through it. The caller transforms the one with the other and passes the template's
 * parameters, among them the stylesheet's address and the base path. The resulting page carries
 * fixed element ids, so a test can look up what each parameter, the comic and the script produced.
 * The XML alone has no localizedtemplatetexts or comicmetadata elements; unless the caller adds
 * them, the labels stay empty and fieldcount shows 0.
 */
#pragma once
// A details template (XSL, CSS, a local script) written to a folder, and a
// hand-written comic document of the size a typical comic has, for the
// rendering tests, the browser test and the rendering benchmark.
#include <QDir>
#include <QFile>
#include <QString>

namespace ik::test {

// The five parameters are shown with their XPath kinds, so a test sees a
// number passed as a string or a Boolean passed as the text "false".
inline const char* kDetailsXsl = R"XSL(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:exsl="http://exslt.org/common" extension-element-prefixes="exsl">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="pageheight" select="0"/>
<xsl:param name="pagewidth" select="0"/>
<xsl:param name="stylesheet" select="''"/>
<xsl:param name="mybasepath" select="''"/>
<xsl:param name="allowfindcover" select="false()"/>
<xsl:template match="/">
<html><head><title>Details</title>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
<script type="text/javascript" src="{$mybasepath}details.js"></script>
</head>
<body onload="initPage();">
<div id="pageheight"><xsl:value-of select="exsl:object-type($pageheight)"/>:<xsl:value-of select="$pageheight"/></div>
<div id="pagewidth"><xsl:value-of select="exsl:object-type($pagewidth)"/>:<xsl:value-of select="$pagewidth"/></div>
<div id="stylesheet"><xsl:value-of select="$stylesheet"/></div>
<div id="mybasepath"><xsl:value-of select="$mybasepath"/></div>
<div id="allowfindcover"><xsl:value-of select="exsl:object-type($allowfindcover)"/>:<xsl:choose><xsl:when test="$allowfindcover">yes</xsl:when><xsl:otherwise>no</xsl:otherwise></xsl:choose></div>
<div id="scriptstate">none</div>
<div id="detailslabel"><xsl:value-of select="//localizedtemplatetexts/field[@id='ttComicDetails']"/></div>
<div id="fieldcount"><xsl:value-of select="count(//comicmetadata/field)"/></div>
<xsl:apply-templates select="//comiclist/comic"/>
</body></html>
</xsl:template>
<xsl:template match="comic">
<h1 id="title"><xsl:value-of select="mainsection/series/displayname"/> #<xsl:value-of select="issuenr"/></h1>
<table class="details">
<xsl:for-each select="*[not(*)]">
<tr><td class="label"><xsl:value-of select="name()"/></td><td class="value"><xsl:value-of select="."/></td></tr>
</xsl:for-each>
</table>
<h2><xsl:value-of select="//localizedtemplatetexts/field[@id='ttCredits']"/></h2>
<ul id="credits"><xsl:for-each select="credits/credit">
<li><xsl:value-of select="person/displayname"/> (<xsl:value-of select="role"/>)</li></xsl:for-each></ul>
<h2><xsl:value-of select="//localizedtemplatetexts/field[@id='ttCharacters']"/></h2>
<ul id="characters"><xsl:for-each select="characters/character">
<li><xsl:value-of select="displayname"/></li></xsl:for-each></ul>
<h2><xsl:value-of select="//localizedtemplatetexts/field[@id='ttStories']"/></h2>
<xsl:for-each select="stories/story">
<div class="story"><b><xsl:value-of select="title"/></b>
<xsl:for-each select="credits/credit"><span><xsl:value-of select="person/displayname"/></span></xsl:for-each></div>
</xsl:for-each>
</xsl:template>
</xsl:stylesheet>
)XSL";

// The page's onload calls initPage, which turns the scriptstate text from "none" into "ran"; a
// page whose script was not loaded or not run keeps "none". Nothing in the page calls answer, so a
// caller has to evaluate it, and gets 42.
inline const char* kDetailsScript =
    "function initPage() { document.getElementById('scriptstate').textContent = 'ran'; }\n"
    "function answer() { return 6 * 7; }\n";

// A comic as item XML gives it: main fields, credits, characters, stories.
inline QString ComicDocument()
{
    // The template's table takes only children of comic that have no elements inside, so the 29
    // plain fields from id to plot become rows, while mainsection and the lists added below do
    // not. The heading reads the series displayname and issuenr and comes out as "Harbor Lights &
    // Shadows #12"; the ampersand must stay escaped here for the XML to parse.
    QString xml = QStringLiteral("<comicinfo><comiclist><comic>"
                                 "<id>17</id><issuenr>12</issuenr><issueext>A</issueext>"
                                 "<mainsection><series><displayname>Harbor Lights &amp; Shadows</displayname>"
                                 "<sortname>Harbor Lights</sortname></series><title>The Long Tide</title></mainsection>"
                                 "<publisher>Gullwing Press</publisher><imprint>Tidewater</imprint>"
                                 "<releasedate>2019-04-17</releasedate><coverdate>June 2019</coverdate>"
                                 "<pagecount>32</pagecount><coverprice>3.99</coverprice><currency>USD</currency>"
                                 "<barcode>76194134189801211</barcode><grade>9.4 NM</grade><rating>4</rating>"
                                 "<format>Comic</format><language>English</language><country>USA</country>"
                                 "<edition>First printing</edition><age>Modern Age</age><genre>Adventure</genre>"
                                 "<storagebox>Box 12</storagebox><location>Shelf B</location>"
                                 "<purchasedate>2019-04-20</purchasedate><purchaseprice>3.50</purchaseprice>"
                                 "<purchasestore>Corner Comics</purchasestore><value>6.00</value>"
                                 "<collectionstatus>In Collection</collectionstatus><read>Yes</read>"
                                 "<notes>Signed on the cover at a convention; light spine stress.</notes>"
                                 "<plot>The harbor town faces the storm of the century while an old rivalry "
                                 "resurfaces among the lighthouse keepers.</plot>");
    xml += QStringLiteral("<credits>");
    const char* roles[] = {"Writer", "Penciller", "Inker", "Colorist", "Letterer", "Editor", "Cover Artist"};
    // Fourteen credits go round the seven roles twice: i = 0 gives Creator 1 as Writer, and i = 7
    // gives Creator 8 as Writer again. One arg call fills both places of %2, so the display name
    // and the sort name carry the same number.
    for (int i = 0; i < 14; ++i)
        xml += QStringLiteral("<credit><role>%1</role><person><displayname>Creator %2</displayname>"
                              "<sortname>%2, Creator</sortname></person></credit>")
                   .arg(QLatin1String(roles[i % 7]))
                   .arg(i + 1);
    xml += QStringLiteral("</credits><characters>");
    for (int i = 0; i < 10; ++i)
        xml += QStringLiteral("<character><displayname>Character %1</displayname></character>").arg(i + 1);
    xml += QStringLiteral("</characters><stories>");
    // %1 stands for both the story and its writer, so story 1 has 6 pages and is by Creator 1, and
    // story 4 has 9 pages and is by Creator 4. These names also occur in the comic's own credits,
    // so a search of the page for one of them finds it more than once.
    for (int i = 0; i < 4; ++i)
        xml += QStringLiteral("<story><title>Story %1</title><pages>%2</pages><credits>"
                              "<credit><role>Writer</role><person><displayname>Creator %1</displayname></person></credit>"
                              "</credits></story>")
                   .arg(i + 1)
                   .arg(6 + i);
    // Closes what the first literal opened; the text is well-formed XML only from here on.
    xml += QStringLiteral("</stories></comic></comiclist></comicinfo>");
    return xml;
}

// Writes details.xsl, details.css and details.js into the folder (which
// ends with "/") and answers the XSL file's full name.
inline QString WriteDetailsTemplate(const QString& folder)
{
    // Creates missing parent folders too, and an existing folder is no error, so the same folder
    // can be used again.
    QDir().mkpath(folder);
    // The name is appended to the folder as it stands, which is why the folder must end with "/".
    // Opening for writing empties an older file first, and the file is closed when the lambda
    // returns. A file that cannot be opened is skipped, and the caller still gets the path.
    const auto write = [&folder](const char* name, const QByteArray& bytes) {
        QFile file(folder + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    // The template names details.js itself, directly after mybasepath, so that parameter must end
    // with a separator as well. The name details.css appears nowhere in the template and reaches
    // the page only through the stylesheet parameter.
    write("details.xsl", kDetailsXsl);
    write("details.css", "body { color: #222222; }\n");
    write("details.js", kDetailsScript);
    return folder + QStringLiteral("details.xsl");
}

} // namespace ik::test
