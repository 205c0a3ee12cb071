#pragma once
// An XSLT 1.0 processor with the EXSLT extensions on libxslt. Stylesheets
// read only the files of the readable folders (templates, the program's own
// data), never the network, and never write files.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The folders whose files every stylesheet may pull in by xsl:include,
// xsl:import or document(), asked at each such read; every other file and
// every address is refused. None until set.
void SetStylesheetReadableFolders(std::function<QStringList()> folders);

// The bytes of a regular file, read without blocking on a FIFO or device;
// false with the reason otherwise.
bool ReadRegularXmlFile(const QString& path, QByteArray& bytes, QString& error);

class TXmlDocument;

// The text as one XPath string literal ('...', "..." or a concat() of
// both when it holds both quote kinds): never read as an expression.
QByteArray XPathStringLiteral(const QByteArray& value);
QString XPathStringLiteral(const QString& value);

class TXsltProcessor {
public:
    TXsltProcessor();
    ~TXsltProcessor();
    TXsltProcessor(const TXsltProcessor&) = delete;
    TXsltProcessor& operator=(const TXsltProcessor&) = delete;

    // The document Transform reads when given none.
    void SetSourceDocument(TXmlDocument* document) { mSource = document; }
    TXmlDocument* SourceDocument() const { return mSource; }

    // False, with ErrorText, when the stylesheet cannot be read or compiled.
    bool LoadStylesheetFromFile(const QString& path);
    bool LoadStylesheetFromBytes(const QByteArray& bytes, const QString& baseFile = QString());
    bool HasStylesheet() const;
    void ClearStylesheet();

    // A string parameter of the stylesheet (passed as text, never as an expression).
    void SetParameter(const QString& name, const QString& value);
    // A number and a Boolean parameter, seen by the stylesheet as such.
    void SetNumberParameter(const QString& name, double value);
    void SetBooleanParameter(const QString& name, bool value);
    void ClearParameters() { mParameters.clear(); }

    // The result document serialised as the stylesheet's output method asks.
    bool Transform(QByteArray& output);
    bool Transform(const TXmlDocument& source, QByteArray& output);
    QString ErrorText() const { return mError; }

private:
    // The value is an XPath expression this class built itself.
    void SetRawParameter(const QByteArray& name, const QByteArray& expression);

    struct Stylesheet;
    std::unique_ptr<Stylesheet> mStylesheet;
    TXmlDocument* mSource = nullptr;
    QList<QPair<QByteArray, QByteArray>> mParameters;
    QString mError;
};
