<?xml version="1.0" encoding="UTF-8"?>
<!-- Source of the generated printed thumbnail tables: covers in rows of
     "indextablecols" cells, each "tableimagewidth" points wide, with an
     optional caption. The print process transforms one page of items at a
     time and joins the pages at the cut markers. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="doheader" select="true()"/>
<xsl:param name="dofooter" select="true()"/>
<xsl:param name="stylesheet" select="'<STYLESHEET/>'"/>
<xsl:param name="templatetype" select="'print'"/>
<xsl:param name="mybasepath" select="''"/>
<xsl:param name="indextablecols" select="<TABLECOLS/>"/>
<xsl:param name="tableimagewidth" select="100"/>
<xsl:variable name="showdate" select="'<SHOWREPORTDATE/>'"/>
<xsl:variable name="rowshading" select="'<SHOWROWSHADING/>'"/>
<xsl:variable name="showthumbnail" select="'<SHOWTHUMBNAIL/>'"/>
<xsl:variable name="thumbnails" select="<THUMBNAILS/>()"/>
<xsl:variable name="itemcount" select="<ITEMCOUNT/>"/>
<xsl:variable name="thumbcaption" select="<THUMBSHOWCAPTION/>()"/>
<xsl:variable name="standardfolder" select="'<STANDARDTEMPLATESFOLDER/>'"/>
<xsl:variable name="items" select="/*/*[substring(name(), string-length(name()) - 3) = 'list']/*"/>

<xsl:template name="cut">
  <xsl:param name="name"/>
  <xsl:text disable-output-escaping="yes">&lt;!----</xsl:text>
  <xsl:value-of select="$name"/>
  <xsl:text disable-output-escaping="yes">_CUT_HERE----&gt;</xsl:text>
</xsl:template>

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

<!-- One cell: the cover, and the chosen columns' values as its caption. -->
<xsl:template match="*" mode="cell">
<td class="thumbcell" style="width: {$tableimagewidth}pt">
<div class="cover">
<xsl:choose>
<xsl:when test="string(coverfront)"><img src="{coverfront}" alt="" style="max-width: {$tableimagewidth}pt; max-height: {$tableimagewidth}pt"/></xsl:when>
<xsl:otherwise><div class="nocover" style="width: {$tableimagewidth}pt"></div></xsl:otherwise>
</xsl:choose>
</div>
<xsl:if test="$thumbcaption">
<table class="caption"><tr><BODYDATA/></tr></table>
</xsl:if>
</td>
</xsl:template>

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body>
<h1 class="reporttitle"><REPORTHEADER/></h1>
<xsl:if test="$showdate = 'Yes'"><p class="reportdate"><xsl:value-of select="/*/@creationdate"/></p></xsl:if>
<table class="thumbs">
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADER'"/></xsl:call-template>
<!-- The column headers are not shown in a table of covers. -->
<xsl:if test="false()"><tr><HEADERDATA/></tr></xsl:if>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADERNOTABLEHEADER'"/></xsl:call-template>
<xsl:for-each select="$items[position() mod $indextablecols = 1 or $indextablecols = 1]">
<tr>
<xsl:apply-templates select=". | following-sibling::*[position() &lt; $indextablecols]" mode="cell"/>
</tr>
</xsl:for-each>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'FOOTER'"/></xsl:call-template>
</table>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
