<?xml version="1.0" encoding="UTF-8"?>
<!-- The details page of one comic: cover, main fields, value line, credits,
     stories and links. Links to the program's own addresses run its commands. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="no"/>
<xsl:param name="pageheight" select="0"/>
<xsl:param name="pagewidth" select="0"/>
<xsl:param name="templatetype" select="'view'"/>
<xsl:param name="showpro" select="1"/>
<xsl:param name="stylesheet" select="'view_item_details_blue.css'"/>
<xsl:param name="mybasepath" select="''"/>
<xsl:param name="ieversion" select="6"/>

<xsl:variable name="texts" select="/*/localizedtemplatetexts"/>
<xsl:variable name="fields" select="/*/comicmetadata"/>

<!-- A field's label as the user named it, else the English one. -->
<xsl:template name="fieldlabel">
  <xsl:param name="id"/>
  <xsl:param name="fallback"/>
  <xsl:variable name="label" select="$fields/field[@id=$id]/@label"/>
  <xsl:choose>
    <xsl:when test="string-length($label) &gt; 0"><xsl:value-of select="$label"/></xsl:when>
    <xsl:otherwise><xsl:value-of select="$fallback"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<title>Details</title>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
<script type="text/javascript">
function showBackdrop() {
  var backdrop = 'KVXBACKDROP';
  if (backdrop.length &gt; 0)
    document.body.style.backgroundImage = "url('file://" + backdrop + "')";
}
</script>
</head>
<body onload="showBackdrop();">
<xsl:apply-templates select="/*/comiclist/comic[1]"/>
</body>
</html>
</xsl:template>

<xsl:template name="label">
  <xsl:param name="id"/>
  <xsl:param name="fallback"/>
  <xsl:variable name="text" select="$texts/field[@id=$id]/@label"/>
  <xsl:choose>
    <xsl:when test="string-length($text) &gt; 0"><xsl:value-of select="$text"/></xsl:when>
    <xsl:otherwise><xsl:value-of select="$fallback"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="row">
  <xsl:param name="label"/>
  <xsl:param name="value"/>
  <xsl:if test="string-length(normalize-space($value)) &gt; 0">
    <tr><td class="label"><xsl:value-of select="$label"/></td><td class="value"><xsl:value-of select="$value"/></td></tr>
  </xsl:if>
</xsl:template>

<xsl:template match="comic">
  <div class="cover" id="cover">
    <xsl:choose>
      <xsl:when test="string-length(coverfront) &gt; 0">
        <a href="http://front.html/"><img id="frontcover" src="file://{coverfront}" alt="" onerror="this.style.display='none'"/></a>
      </xsl:when>
      <xsl:otherwise>
        <a id="searchcover" href="http://searchcover.html/">Find a cover online</a>
      </xsl:otherwise>
    </xsl:choose>
    <xsl:if test="string-length(coverback) &gt; 0">
      <div class="backcover">
        <a href="http://back.html/"><img id="backcover" src="file://{coverback}" alt="" onerror="this.style.display='none'"/></a>
        <br/><a id="imagelink" href="http://image.html/"><img src="file://{coverback}" alt="" width="16" onerror="this.style.display='none'"/> Enlarge</a>
      </div>
    </xsl:if>
  </div>

  <h1 id="title">
    <xsl:value-of select="mainsection/series/displayname"/>
    <xsl:if test="string-length(mainsection/issue) &gt; 0"> #<xsl:value-of select="mainsection/issue"/></xsl:if>
  </h1>
  <div class="subtitle">
    <xsl:value-of select="mainsection/title"/>
    <xsl:if test="string-length(mainsection/subtitle) &gt; 0"> - <xsl:value-of select="mainsection/subtitle"/></xsl:if>
  </div>

  <table class="fields" id="mainfields">
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPublisher'"/><xsl:with-param name="fallback" select="'Publisher'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="publisher/displayname"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfReleaseDate'"/><xsl:with-param name="fallback" select="'Release Date'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="releasedate/date"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPublicationDate'"/><xsl:with-param name="fallback" select="'Cover Date'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="publicationdate/date"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfFormat'"/><xsl:with-param name="fallback" select="'Format'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="format/displayname"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPageCount'"/><xsl:with-param name="fallback" select="'Pages'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="mainsection/pagecount"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfISBN'"/><xsl:with-param name="fallback" select="'Barcode'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="isbn"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfGrade'"/><xsl:with-param name="fallback" select="'Grade'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="grade/displayname"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfCollectionStatus'"/><xsl:with-param name="fallback" select="'Status'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="collectionstatus"/></xsl:call-template>
    <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfLocation'"/><xsl:with-param name="fallback" select="'Location'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="location/displayname"/></xsl:call-template>
    <tr><td class="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfMyRating'"/><xsl:with-param name="fallback" select="'Rating'"/></xsl:call-template></td><td class="value">
      <a id="rating" class="rating" href="http://editrating.html/">
        <xsl:choose>
          <xsl:when test="string-length(mainsection/myrating) &gt; 0"><xsl:value-of select="mainsection/myrating"/> / 10</xsl:when>
          <xsl:otherwise>Rate it</xsl:otherwise>
        </xsl:choose>
      </a></td></tr>
    <tr><td class="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfReadIt'"/><xsl:with-param name="fallback" select="'Read'"/></xsl:call-template></td><td class="value">
      <a id="readit" href="http://changeread.html/">
        <xsl:choose>
          <xsl:when test="string-length(readit) &gt; 0"><xsl:value-of select="readit"/></xsl:when>
          <xsl:otherwise>No</xsl:otherwise>
        </xsl:choose>
      </a></td></tr>
    <tr><td class="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfSeries'"/><xsl:with-param name="fallback" select="'Series'"/></xsl:call-template></td><td class="value">
      <xsl:if test="string-length(collectionseriesissues) &gt; 0"><xsl:value-of select="collectionseriesissues"/> - </xsl:if>
      <a id="missing" href="http://openmissing.html/">Find missing issues</a></td></tr>
  </table>

  <div class="valueline" id="valueline">
    <xsl:if test="string-length(coverprice) &gt; 0"><span><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfCoverPrice'"/><xsl:with-param name="fallback" select="'Cover Price'"/></xsl:call-template> <b><xsl:value-of select="coverprice"/></b></span></xsl:if>
    <xsl:if test="string-length(purchaseprice) &gt; 0"><span><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPurchasePrice'"/><xsl:with-param name="fallback" select="'Paid'"/></xsl:call-template> <b><xsl:value-of select="purchaseprice"/></b></span></xsl:if>
    <xsl:if test="string-length(currentprice) &gt; 0"><span><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfCurrentPrice'"/><xsl:with-param name="fallback" select="'Value'"/></xsl:call-template> <b><xsl:value-of select="currentprice"/></b></span></xsl:if>
  </div>

  <xsl:if test="string-length(mainsection/plot) &gt; 0">
    <h2><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPlot'"/><xsl:with-param name="fallback" select="'Plot'"/></xsl:call-template></h2>
    <div id="plot"><xsl:value-of select="mainsection/plot"/></div>
  </xsl:if>

  <xsl:if test="mainsection/credits/credit">
    <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'ttCredits'"/><xsl:with-param name="fallback" select="'Credits'"/></xsl:call-template></h2>
    <ul class="credits" id="credits">
      <xsl:for-each select="mainsection/credits/credit">
        <li>
          <xsl:if test="string-length(person/image) &gt; 0">
            <a href="http://personimage.html/"><img src="{person/image}" alt="" height="16"/></a><xsl:text> </xsl:text>
          </xsl:if>
          <xsl:value-of select="person/displayname"/> <span class="role"> (<xsl:value-of select="role"/>)</span>
        </li>
      </xsl:for-each>
    </ul>
  </xsl:if>

  <xsl:if test="sections/section">
    <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'ttStories'"/><xsl:with-param name="fallback" select="'Stories'"/></xsl:call-template></h2>
    <div id="stories">
      <xsl:for-each select="sections/section">
        <div class="story">
          <b><xsl:value-of select="title"/></b>
          <xsl:if test="string-length(pagecount) &gt; 0"> <span class="role"> (<xsl:value-of select="pagecount"/> pages)</span></xsl:if>
          <xsl:for-each select="credits/credit">
            <br/><xsl:value-of select="person/displayname"/> <span class="role"> (<xsl:value-of select="role"/>)</span>
          </xsl:for-each>
        </div>
      </xsl:for-each>
    </div>
  </xsl:if>

  <xsl:if test="links/link">
    <h2><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfLinks'"/><xsl:with-param name="fallback" select="'Links'"/></xsl:call-template></h2>
    <ul class="links" id="links">
      <xsl:for-each select="links/link">
        <li>
          <xsl:choose>
            <xsl:when test="starts-with(url, 'http://') or starts-with(url, 'https://')">
              <a href="{url}"><xsl:value-of select="description"/></a>
            </xsl:when>
            <xsl:otherwise>
              <a href="http://local_{url}"><xsl:value-of select="description"/></a>
            </xsl:otherwise>
          </xsl:choose>
        </li>
      </xsl:for-each>
    </ul>
  </xsl:if>
</xsl:template>
</xsl:stylesheet>
