<?xml version="1.0" encoding="UTF-8"?>
<!-- One comic's page of an exported web site: its covers (copies in the
     site's images folder, or the collection's own files with absolute
     links), its main fields, credits and stories, and the links to the
     previous and next comic and up to the index page that lists it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="absolutelinks" select="false()"/>
<xsl:param name="stylesheet" select="'exportdetails_item_standard.css'"/>
<xsl:param name="templatetype" select="'exportdetails'"/>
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

<!-- The extension of a path, with its dot. -->
<xsl:template name="extension">
  <xsl:param name="path"/>
  <xsl:choose>
    <xsl:when test="contains($path, '.')">
      <xsl:call-template name="extension"><xsl:with-param name="path" select="substring-after($path, '.')"/></xsl:call-template>
    </xsl:when>
    <xsl:otherwise>.<xsl:value-of select="$path"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="row">
  <xsl:param name="label"/>
  <xsl:param name="value"/>
  <xsl:if test="string-length($value) &gt; 0">
    <tr><td class="label"><xsl:value-of select="$label"/></td><td class="value"><xsl:value-of select="$value"/></td></tr>
  </xsl:if>
</xsl:template>

<xsl:template match="/">
<xsl:variable name="comic" select="/*/comiclist/comic[1]"/>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<title><xsl:value-of select="$comic/mainsection/series/displayname"/> #<xsl:value-of select="$comic/mainsection/issue"/></title>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body>
<div class="navigation">
  <xsl:for-each select="/*/navigation/firstlink"><a class="first" href="{@url}">&lt;&lt;</a><xsl:text> </xsl:text></xsl:for-each>
  <xsl:for-each select="/*/navigation/prevlink"><a class="prev" href="{@url}">&lt;</a><xsl:text> </xsl:text></xsl:for-each>
  <xsl:for-each select="/*/navigation/uplink"><a class="up" href="{@url}"><xsl:call-template name="text"><xsl:with-param name="id" select="'ttUp'"/><xsl:with-param name="fallback" select="'Index'"/></xsl:call-template></a><xsl:text> </xsl:text></xsl:for-each>
  <xsl:for-each select="/*/navigation/nextlink"><a class="next" href="{@url}">&gt;</a><xsl:text> </xsl:text></xsl:for-each>
  <xsl:for-each select="/*/navigation/lastlink"><a class="last" href="{@url}">&gt;&gt;</a></xsl:for-each>
</div>
<xsl:for-each select="$comic">
<div class="covers">
  <xsl:if test="string-length(coverfront) &gt; 0">
    <xsl:choose>
      <xsl:when test="$absolutelinks"><img class="front" src="file://{coverfront}" alt=""/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="extension"><xsl:call-template name="extension"><xsl:with-param name="path" select="coverfront"/></xsl:call-template></xsl:variable>
        <img class="front" src="../images/{id}f{$extension}" alt=""/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:if>
  <xsl:if test="string-length(coverback) &gt; 0">
    <xsl:choose>
      <xsl:when test="$absolutelinks"><img class="back" src="file://{coverback}" alt=""/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="extension"><xsl:call-template name="extension"><xsl:with-param name="path" select="coverback"/></xsl:call-template></xsl:variable>
        <img class="back" src="../images/{id}b{$extension}" alt=""/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:if>
</div>
<h1 class="title">
  <xsl:value-of select="mainsection/series/displayname"/>
  <xsl:if test="string-length(mainsection/issue) &gt; 0"> #<xsl:value-of select="mainsection/issue"/></xsl:if>
</h1>
<h2 class="subtitle"><xsl:value-of select="mainsection/title"/></h2>
<table class="fields">
  <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPublisher'"/><xsl:with-param name="fallback" select="'Publisher'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="publisher/displayname"/></xsl:call-template>
  <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfReleaseDate'"/><xsl:with-param name="fallback" select="'Release Date'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="releasedate/date"/></xsl:call-template>
  <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfFormat'"/><xsl:with-param name="fallback" select="'Format'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="format/displayname"/></xsl:call-template>
  <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfEdition'"/><xsl:with-param name="fallback" select="'Edition'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="edition/displayname"/></xsl:call-template>
  <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfCoverPrice'"/><xsl:with-param name="fallback" select="'Cover Price'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="coverprice"/></xsl:call-template>
  <xsl:call-template name="row"><xsl:with-param name="label"><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfCurrentPrice'"/><xsl:with-param name="fallback" select="'Value'"/></xsl:call-template></xsl:with-param><xsl:with-param name="value" select="currentprice"/></xsl:call-template>
</table>
<xsl:if test="string-length(mainsection/plot) &gt; 0"><div class="plot"><xsl:value-of select="mainsection/plot"/></div></xsl:if>
<xsl:if test="mainsection/credits/credit">
  <h3><xsl:call-template name="text"><xsl:with-param name="id" select="'ttCredits'"/><xsl:with-param name="fallback" select="'Credits'"/></xsl:call-template></h3>
  <ul class="credits">
    <xsl:for-each select="mainsection/credits/credit">
      <li><xsl:value-of select="person/displayname"/> <span class="role"> (<xsl:value-of select="role"/>)</span></li>
    </xsl:for-each>
  </ul>
</xsl:if>
<xsl:if test="sections/section">
  <h3><xsl:call-template name="text"><xsl:with-param name="id" select="'ttStories'"/><xsl:with-param name="fallback" select="'Stories'"/></xsl:call-template></h3>
  <div class="stories">
    <xsl:for-each select="sections/section">
      <div class="story">
        <b><xsl:value-of select="title"/></b>
        <xsl:for-each select="credits/credit">
          <br/><xsl:value-of select="person/displayname"/> <span class="role"> (<xsl:value-of select="role"/>)</span>
        </xsl:for-each>
      </div>
    </xsl:for-each>
  </div>
</xsl:if>
</xsl:for-each>
<p class="footer"><xsl:value-of select="/*/@creationdate"/></p>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
