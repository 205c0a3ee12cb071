<?xml version="1.0" encoding="UTF-8"?>
<!-- The index of an exported web site as a list: one row per comic with its
     thumbnail, linking to its details page when those are made. The export
     adds a navigation element to the document when the index is paged. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="details" select="true()"/>
<xsl:param name="thumbnails" select="true()"/>
<xsl:param name="stylesheet" select="'exportindex_item_standard.css'"/>
<xsl:param name="templatetype" select="'exportindex'"/>

<xsl:variable name="texts" select="/*/localizedtemplatetexts"/>
<xsl:variable name="fields" select="/*/comicmetadata"/>

<!-- A text of the program's language, else the English one. -->
<xsl:template name="text">
  <xsl:param name="id"/>
  <xsl:param name="fallback"/>
  <xsl:variable name="text" select="$texts/field[@id=$id]/@label"/>
  <xsl:choose>
    <xsl:when test="string-length($text) &gt; 0"><xsl:value-of select="$text"/></xsl:when>
    <xsl:otherwise><xsl:value-of select="$fallback"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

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
<table class="items">
<tr class="head">
  <xsl:if test="$thumbnails"><th></th></xsl:if>
  <th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfSeries'"/><xsl:with-param name="fallback" select="'Series'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfIssue'"/><xsl:with-param name="fallback" select="'Issue'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfTitle'"/><xsl:with-param name="fallback" select="'Title'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPublisher'"/><xsl:with-param name="fallback" select="'Publisher'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfReleaseDate'"/><xsl:with-param name="fallback" select="'Release Date'"/></xsl:call-template></th>
</tr>
<xsl:for-each select="/*/comiclist/comic">
<tr class="row{position() mod 2}">
  <xsl:if test="$thumbnails">
    <td class="thumb"><xsl:call-template name="thumb"/></td>
  </xsl:if>
  <td>
    <xsl:choose>
      <xsl:when test="$details"><a href="details/{id}.html"><xsl:value-of select="mainsection/series/displayname"/></a></xsl:when>
      <xsl:otherwise><xsl:value-of select="mainsection/series/displayname"/></xsl:otherwise>
    </xsl:choose>
  </td>
  <td><xsl:value-of select="mainsection/issue"/></td>
  <td><xsl:value-of select="mainsection/title"/></td>
  <td><xsl:value-of select="publisher/displayname"/></td>
  <td><xsl:value-of select="releasedate/date"/></td>
</tr>
</xsl:for-each>
</table>
<xsl:call-template name="navigation"/>
<p class="footer"><xsl:value-of select="/*/@creationdate"/></p>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
