<?xml version="1.0" encoding="UTF-8"?>
<!-- Source of the generated printed lists: the print dialog and the saved
     list templates replace the empty upper-case elements with the user's
     columns and choices. The print process joins the outputs of chunks at
     the cut markers: pages repeat the table header, one long list goes on
     after it; only the last chunk keeps the footer. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="doheader" select="true()"/>
<xsl:param name="dofooter" select="true()"/>
<xsl:param name="stylesheet" select="'<STYLESHEET/>'"/>
<xsl:param name="templatetype" select="'print'"/>
<xsl:param name="mybasepath" select="''"/>
<xsl:param name="tableimagewidth" select="60"/>
<xsl:param name="indextablecols" select="<TABLECOLS/>"/>
<xsl:variable name="showdate" select="'<SHOWREPORTDATE/>'"/>
<xsl:variable name="rowshading" select="'<SHOWROWSHADING/>'"/>
<xsl:variable name="showthumbnail" select="'<SHOWTHUMBNAIL/>'"/>
<xsl:variable name="thumbnails" select="<THUMBNAILS/>()"/>
<xsl:variable name="itemcount" select="<ITEMCOUNT/>"/>
<xsl:variable name="thumbcaption" select="<THUMBSHOWCAPTION/>()"/>
<xsl:variable name="standardfolder" select="'<STANDARDTEMPLATESFOLDER/>'"/>

<xsl:template name="cut">
  <xsl:param name="name"/>
  <xsl:text disable-output-escaping="yes">&lt;!----</xsl:text>
  <xsl:value-of select="$name"/>
  <xsl:text disable-output-escaping="yes">_CUT_HERE----&gt;</xsl:text>
</xsl:template>

<!-- Line breaks of a text as breaks of the page. -->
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

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body>
<h1 class="reporttitle"><REPORTHEADER/></h1>
<xsl:if test="$showdate = 'Yes'"><p class="reportdate"><xsl:value-of select="/*/@creationdate"/></p></xsl:if>
<table class="items">
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADER'"/></xsl:call-template>
<!-- A header group: a list longer than a page shows it on every page. -->
<thead><tr class="head">
<xsl:if test="$showthumbnail = 'Yes'"><th class="header thumb"></th></xsl:if>
<HEADERDATA/>
</tr></thead>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADERNOTABLEHEADER'"/></xsl:call-template>
<xsl:for-each select="/*/*[substring(name(), string-length(name()) - 3) = 'list']/*">
<tr>
<xsl:if test="$rowshading = 'Yes'"><xsl:attribute name="class">row<xsl:value-of select="position() mod 2"/></xsl:attribute></xsl:if>
<xsl:if test="$showthumbnail = 'Yes'">
<td class="thumb"><xsl:if test="string(coverfront)"><img class="thumb" src="{coverfront}" alt=""/></xsl:if></td>
</xsl:if>
<BODYDATA/>
</tr>
</xsl:for-each>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'FOOTER'"/></xsl:call-template>
</table>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
