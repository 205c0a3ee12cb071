<?xml version="1.0" encoding="UTF-8"?>
<!-- Source of the generated export index pages as a table of thumbnails:
     "indextablecols" covers a row, each with the chosen columns as its
     caption when "thumbshowcaption" is set. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="details" select="false()"/>
<xsl:param name="absolutelinks" select="false()"/>
<xsl:param name="thumbnails" select="<THUMBNAILS/>()"/>
<xsl:param name="indextablecols" select="<TABLECOLS/>"/>
<xsl:param name="thumbshowcaption" select="<THUMBSHOWCAPTION/>()"/>
<xsl:param name="stylesheet" select="'<STYLESHEET/>'"/>
<xsl:param name="templatetype" select="'exportindex'"/>
<xsl:variable name="showdate" select="'<SHOWREPORTDATE/>'"/>
<xsl:variable name="rowshading" select="'<SHOWROWSHADING/>'"/>
<xsl:variable name="showthumbnail" select="'<SHOWTHUMBNAIL/>'"/>
<xsl:variable name="itemcount" select="<ITEMCOUNT/>"/>
<xsl:variable name="standardfolder" select="'<STANDARDTEMPLATESFOLDER/>'"/>
<xsl:variable name="items" select="/*/*[substring(name(), string-length(name()) - 3) = 'list']/*"/>

<xsl:template name="break">
  <xsl:param name="text"/>
  <xsl:choose>
    <xsl:when test="contains($text, '&#10;')">
      <xsl:value-of select="substring-before($text, '&#10;')"/><br/>
      <xsl:call-template name="break"><xsl:with-param name="text" select="substring-after($text, '&#10;')"/></xsl:call-template>
    </xsl:when>
    <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>

<xsl:template name="navigation">
<xsl:if test="/*/navigation">
<div class="navigation">
<xsl:for-each select="/*/navigation/firstlink"><a href="{@url}">|&lt;</a><xsl:text> </xsl:text></xsl:for-each>
<xsl:for-each select="/*/navigation/prevlink"><a href="{@url}">&lt;</a><xsl:text> </xsl:text></xsl:for-each>
<xsl:for-each select="/*/navigation/pagelink">
<xsl:choose>
<xsl:when test="string(@url)"><a href="{@url}"><xsl:value-of select="@pagenum"/></a></xsl:when>
<xsl:otherwise><b><xsl:value-of select="@pagenum"/></b></xsl:otherwise>
</xsl:choose>
<xsl:text> </xsl:text>
</xsl:for-each>
<xsl:for-each select="/*/navigation/nextlink"><a href="{@url}">&gt;</a><xsl:text> </xsl:text></xsl:for-each>
<xsl:for-each select="/*/navigation/lastlink"><a href="{@url}">&gt;|</a></xsl:for-each>
</div>
</xsl:if>
</xsl:template>

<xsl:template name="thumb">
<xsl:choose>
<xsl:when test="$absolutelinks and string(coverfront)"><img class="thumb" src="{coverfront}" alt=""/></xsl:when>
<xsl:when test="string(coverfront)"><img class="thumb" src="images/{id}t.jpg" alt=""/></xsl:when>
<xsl:otherwise><img class="thumb" src="images/mainitem.jpg" alt=""/></xsl:otherwise>
</xsl:choose>
</xsl:template>

<xsl:template match="*" mode="cell">
<td class="thumbcell">
<xsl:choose>
<xsl:when test="$details"><a href="details/{id}.html"><xsl:call-template name="thumb"/></a></xsl:when>
<xsl:otherwise><xsl:call-template name="thumb"/></xsl:otherwise>
</xsl:choose>
<xsl:if test="$thumbshowcaption">
<table class="caption"><tr><BODYDATA/></tr></table>
</xsl:if>
</td>
</xsl:template>

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<title><REPORTHEADER/></title>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body>
<h1 class="reporttitle"><REPORTHEADER/></h1>
<xsl:if test="$showdate = 'Yes'"><p class="reportdate"><xsl:value-of select="/*/@creationdate"/></p></xsl:if>
<xsl:call-template name="navigation"/>
<table class="thumbs">
<!-- The column headers are not shown in a table of covers. -->
<xsl:if test="false()"><tr><HEADERDATA/></tr></xsl:if>
<xsl:for-each select="$items[position() mod $indextablecols = 1 or $indextablecols = 1]">
<tr>
<xsl:apply-templates select=". | following-sibling::*[position() &lt; $indextablecols]" mode="cell"/>
</tr>
</xsl:for-each>
</table>
<xsl:call-template name="navigation"/>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
