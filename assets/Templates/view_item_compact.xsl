<?xml version="1.0" encoding="UTF-8"?>
<!-- The add screen's preview of one online result: cover, title and the main
     fields. The cover links are caught by the screen (full-size cover, cover
     search); other links open in the system browser. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8" indent="no"/>
<xsl:param name="pageheight" select="0"/>
<xsl:param name="pagewidth" select="0"/>
<xsl:param name="templatetype" select="'preview'"/>
<xsl:param name="showpro" select="1"/>
<xsl:param name="stylesheet" select="'view_item_compact.css'"/>
<xsl:param name="mybasepath" select="''"/>
<xsl:param name="ieversion" select="6"/>

<xsl:template match="/">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
<title>kvxdetails.html</title>
<link rel="stylesheet" type="text/css" href="{$stylesheet}"/>
</head>
<body class="backdrop-default">
<xsl:for-each select="//comic[1]">
<div class="preview">
  <xsl:if test="string(coverfront)">
    <a class="cover" href="http://front.html/"><img src="{coverfront}" alt=""/></a>
  </xsl:if>
  <div class="title"><xsl:value-of select="title"/><xsl:value-of select="mainsection/title"/></div>
  <xsl:if test="string(series/displayname)"><div class="field"><xsl:value-of select="series/displayname"/></div></xsl:if>
  <xsl:if test="string(issue)"><div class="field">#<xsl:value-of select="issue"/></div></xsl:if>
  <xsl:if test="string(publisher/displayname)"><div class="field"><xsl:value-of select="publisher/displayname"/></div></xsl:if>
  <xsl:if test="string(releasedate/displaydate)"><div class="field"><xsl:value-of select="releasedate/displaydate"/></div></xsl:if>
  <xsl:if test="string(coverback)"><div class="links"><a href="http://back.html/">Back cover</a></div></xsl:if>
  <div class="links"><a href="http://searchcover.html/">Find another cover</a></div>
</div>
</xsl:for-each>
</body>
</html>
</xsl:template>
</xsl:stylesheet>
