#pragma once
// A details template as the renderer of item XML sees it: the XSL file
// (folder + XSL file name) and whether pages get a document-type line; and
// one CSS look of a template. The template list, its description files and
// the remaining template fields belong to the templates and export code.
#include <QString>

class TTemplate {
public:
    virtual ~TTemplate() = default;

    // The XSL file's full name: mFolderName + mXSLFilename.
    QString GetFileName() const { return mFolderName + mXSLFilename; }
    QString FileName() const { return GetFileName(); }

    QString mAppname;
    // Ends with a path delimiter.
    QString mFolderName;
    QString mDescription;
    QString mXSLFilename;
    // Asks for an HTML 4.01 Transitional document-type line in shown pages.
    bool mHtmlExtComp = false;
};

class TStyleSheetItem {
public:
    virtual ~TStyleSheetItem() = default;

    // The CSS file the template's XSL links.
    QString mFilename;
    QString mDescription;
};
