<?xml version="1.0" encoding="UTF-8"?>
<!-- The index of an exported web site as a table of thumbnails, a caption
     below each, linking to the details pages when those are made. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="details" select="true()"/>
<xsl:param name="indextablecols" select="4"/>
<xsl:param name="thumbshowcaption" select="true()"/>
<xsl:param name="stylesheet" select="'exportindex_item_thumbs.css'"/>
<xsl:param name="templatetype" select="'exportindex'"/>
<xsl:variable name="items" select="/*/comiclist/comic"/>

<xsl:template name="navigation">
  <xsl:if test="/*/navigation">
    <div class="navigation">
      <xsl:for-each select="/*/navigation/firstlink"><a class="first" href="{@url}">&lt;&lt;</a><xsl:text> </xsl:text></xsl:for-each>
      <xsl:for-each select="/*/navigation/prevlink"><a class="prev" href="{@url}">&lt;</a><xsl:text> </xsl:text></xsl:for-each>
      <xsl:for-each select="/*/navigation/pagelink">
        <xsl:choose>
          <xsl:when test="string-length(@url) &gt; 0"><a class="page" href="{@url}"><xsl:value-of select="@pagenum"/></a></xsl:when>
          <xsl:otherwise><span class="current"><xsl:value-of select="@pagenum"/></span></xsl:otherwise>
        </xsl:choose>
        <xsl:text> </xsl:text>
      </xsl:for-each>
      <xsl:for-each select="/*/navigation/nextlink"><a class="next" href="{@url}">&gt;</a><xsl:text> </xsl:text></xsl:for-each>
      <xsl:for-each select="/*/navigation/lastlink"><a class="last" href="{@url}">&gt;&gt;</a></xsl:for-each>
    </div>
  </xsl:if>
</xsl:template>

<!-- The comic's thumbnail; the export's picture for comics without a cover. -->
<xsl:template name="thumb">
  <xsl:choose>
    <xsl:when test="string-length(coverfront) &gt; 0"><img src="images/{id}t.jpg" alt=""/></xsl:when>
    <xsl:otherwise><img src="images/mainitem.jpg" alt=""/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="cell">
  <td class="thumbcell">
    <xsl:choose>
      <xsl:when test="$details"><a href="details/{id}.html"><xsl:call-template name="thumb"/></a></xsl:when>
      <xsl:otherwise><xsl:call-template name="thumb"/></xsl:otherwise>
    </xsl:choose>
    <xsl:if test="$thumbshowcaption">
      <div class="caption">
        <xsl:value-of select="mainsection/series/displayname"/>
        <xsl:if test="string-length(mainsection/issue) &gt; 0"> #<xsl:value-of select="mainsection/issue"/></xsl:if>
      </div>
    </xsl:if>
  </td>
</xsl:template>

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<title>Comic List</title>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body>
<h1 class="reporttitle">Comic List</h1>
<xsl:call-template name="navigation"/>
<table class="thumbs">
<xsl:for-each select="$items[position() mod $indextablecols = 1 or $indextablecols = 1]">
  <xsl:variable name="start" select="(position() - 1) * $indextablecols + 1"/>
  <tr>
    <xsl:for-each select="$items[position() &gt;= $start and position() &lt; $start + $indextablecols]">
      <xsl:call-template name="cell"/>
    </xsl:for-each>
  </tr>
</xsl:for-each>
</table>
<xsl:call-template name="navigation"/>
<p class="footer"><xsl:value-of select="/*/@creationdate"/></p>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
