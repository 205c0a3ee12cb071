<?xml version="1.0" encoding="UTF-8"?>
<!-- The standard printed list: one row per comic. The print process joins
     the outputs of chunks at the cut markers: later chunks lose everything
     up to the header marker (pages) or the table-header marker (one long
     list), and all but the last lose the footer. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:param name="doheader" select="true()"/>
<xsl:param name="dofooter" select="true()"/>
<xsl:param name="stylesheet" select="'print_item_details.css'"/>
<xsl:param name="templatetype" select="'print'"/>
<xsl:param name="mybasepath" select="''"/>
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

<xsl:template name="cut">
  <xsl:param name="name"/>
  <xsl:text disable-output-escaping="yes">&lt;!----</xsl:text>
  <xsl:value-of select="$name"/>
  <xsl:text disable-output-escaping="yes">_CUT_HERE----&gt;</xsl:text>
</xsl:template>

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body>
<h1 class="reporttitle">Comic List</h1>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADER'"/></xsl:call-template>
<table class="items">
<thead><tr class="head"><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfSeries'"/><xsl:with-param name="fallback" select="'Series'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfIssue'"/><xsl:with-param name="fallback" select="'Issue'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfTitle'"/><xsl:with-param name="fallback" select="'Title'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfPublisher'"/><xsl:with-param name="fallback" select="'Publisher'"/></xsl:call-template></th><th><xsl:call-template name="fieldlabel"><xsl:with-param name="id" select="'dfReleaseDate'"/><xsl:with-param name="fallback" select="'Release Date'"/></xsl:call-template></th></tr></thead>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'HEADERNOTABLEHEADER'"/></xsl:call-template>
<xsl:for-each select="/*/comiclist/comic">
<tr class="row{position() mod 2}">
<td><xsl:value-of select="mainsection/series/displayname"/></td>
<td><xsl:value-of select="mainsection/issue"/></td>
<td><xsl:value-of select="mainsection/title"/></td>
<td><xsl:value-of select="publisher/displayname"/></td>
<td><xsl:value-of select="releasedate/date"/></td>
</tr>
</xsl:for-each>
<xsl:call-template name="cut"><xsl:with-param name="name" select="'FOOTER'"/></xsl:call-template>
</table>
<p class="footer"><xsl:value-of select="/*/@creationdate"/></p>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
