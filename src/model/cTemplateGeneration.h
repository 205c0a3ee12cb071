#pragma once
// List templates made to measure: an XSL, a CSS and (when saved to the
// list) a ".cti" description generated from the source files that come
// with the program by replacing their placeholders with the user's choices.
#include <QString>

// The choices a generated template is made from.
struct TTemplateGenerateSettings {
    QString reportTitle;
    QString fontName = QStringLiteral("Arial");
    bool includeDate = true;
    bool incThumbnails = false;
    bool rowShading = true;
    bool overwrite = false;
    QString description;
    QString filename;
    int fontSize = 8;
    int tableCols = 5;
    int tableRows = 5;
    QString bgColor = QStringLiteral("White");
    QString fontColor = QStringLiteral("Black");
    QString thumbBGColor = QStringLiteral("White");
    int itemCount = 25;
    bool thumbShowCaption = true;
    bool tableIncThumbs = false;
};

// What the XSL's placeholders take besides the settings.
struct TXslPlaceholderValues {
    QString headerData;
    QString bodyData;
    QString standardTemplatesFolder;
    // The output's XSL file name; its ".css" twin is the look it links.
    QString outputName;
};

QString ReplaceXslPlaceholders(QString text, const TTemplateGenerateSettings& settings,
                               const TXslPlaceholderValues& values);
QString ReplaceCssPlaceholders(QString text, const TTemplateGenerateSettings& settings);
QString ReplaceCtiPlaceholders(QString text, const TTemplateGenerateSettings& settings, const QString& outputName,
                               const QString& templateType, int listType);

// Writes the outputs into the user folder: the XSL from inputXsl, the CSS
// from its ".css" twin and, with saveToList, the ".cti" from ctiSource.
// A missing source skips its output; existing outputs are replaced. False
// with a message naming the file when one cannot be written.
bool GenerateTemplateFiles(const TTemplateGenerateSettings& settings, const TXslPlaceholderValues& values,
                           const QString& templateType, int listType, bool saveToList, const QString& inputXsl,
                           const QString& ctiSource, const QString& userFolder, QString& error);

// "%s_%s_customlist.xsl" and "%s_%s_mylist.xsl" (template type, list name).
QString CustomTemplateFilename(const QString& templateType, const QString& listTypeName);
QString MyListTemplateFilename(const QString& templateType, const QString& listTypeName);
// A file name as the create-template dialog stores it: the extension
// ".xsl" (replacing any other), the default name when empty.
QString NormalisedTemplateFilename(const QString& entered, const QString& fallback);
