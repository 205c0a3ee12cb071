<?xml version="1.0" encoding="UTF-8"?>
<!-- The printed table of covers: "indextablecols" covers a row, each
     "tableimagewidth" points wide, with series, issue and title below. The
     print process transforms a page of comics at a time and joins the
     pages at the cut markers. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="doheader" select="true()"/>
<xsl:param name="dofooter" select="true()"/>
<xsl:param name="stylesheet" select="'print_item_thumbs.css'"/>
<xsl:param name="templatetype" select="'print'"/>
<xsl:param name="mybasepath" select="''"/>
<xsl:param name="indextablecols" select="4"/>
<xsl:param name="tableimagewidth" select="120"/>
<xsl:variable name="items" select="/*/comiclist/comic"/>

<xsl:template name="cut">
  <xsl:param name="name"/>
  <xsl:text disable-output-escaping="yes">&lt;!----</xsl:text>
  <xsl:value-of select="$name"/>
  <xsl:text disable-output-escaping="yes">_CUT_HERE----&gt;</xsl:text>
</xsl:template>

<xsl:template match="comic" mode="cell">
<td class="cell" style="width: {$tableimagewidth}pt">
<xsl:choose>
<xsl:when test="string(coverfront)"><img src="{coverfront}" alt="" style="max-width: {$tableimagewidth}pt; max-height: {$tableimagewidth * 1.5}pt"/></xsl:when>
<xsl:otherwise><div class="nocover" style="height: {$tableimagewidth * 1.5}pt"></div></xsl:otherwise>
</xsl:choose>
<div class="series"><xsl:value-of select="mainsection/series/displayname"/><xsl:if test="string(mainsection/issue)"> #<xsl:value-of select="mainsection/issue"/></xsl:if></div>
<div class="title"><xsl:value-of select="mainsection/title"/></div>
</td>
</xsl:template>

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body>
<h1 class="reporttitle">Comic Covers</h1>
<table class="covers">
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADER'"/></xsl:call-template>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADERNOTABLEHEADER'"/></xsl:call-template>
<xsl:for-each select="$items[position() mod $indextablecols = 1 or $indextablecols = 1]">
<tr class="covers">
<xsl:apply-templates select=". | following-sibling::comic[position() &lt; $indextablecols]" mode="cell"/>
</tr>
</xsl:for-each>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'FOOTER'"/></xsl:call-template>
</table>
<p class="footer"><xsl:value-of select="/*/@creationdate"/></p>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
