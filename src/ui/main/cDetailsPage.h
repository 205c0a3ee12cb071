#pragma once
// The details page without a browser: the steps that turn a template's HTML
// into the page the main window shows, the pages shown when there is no
// item or no usable template, and what a navigation inside the page means.
// Kept free of widgets so the rules can be checked on their own.
#include <QString>

// What the page is adapted to: the template's folder (its files resolve
// against it), the user's font and whether the template asks for an HTML
// 4.01 document-type line.
struct TDetailsPageLook {
    QString templateFolder;
    QString fontName;
    bool htmlExtComp = false;
};

// The details page's font size, whatever the lists use.
inline constexpr int kDetailsFontPointSize = 8;

// The no-cache lines, the base folder, the body's font and (when asked)
// the document type, each put at the first matching tag in any case.
QString PostProcessDetailsPage(const QString& page, const TDetailsPageLook& look);
// The page without an item: only the look's stylesheet.
QString EmptyDetailsPage(const QString& cssFileName);
// The page shown when the template's XSL cannot be used: "File not found."
// when the file is missing, else "Invalid content.".
QString DetailsTemplateErrorPage(const QString& templateFileName, bool fileExists);
// Every KVXBACKDROP in the page becomes the backdrop path, percent-encoded as
// a file address path: safe in the script, style and attribute strings
// templates put it in.
QString ReplaceBackdropMarker(const QString& page, const QString& backdropPath);

// --- Navigation inside the page ---

// Who started a navigation: our own load of the page, the user clicking a
// link, or the page itself (script, refresh, form, history).
enum class TNavigationOrigin { OwnLoad, LinkClicked, Page };

enum class TDetailsAction {
    None,
    ToggleRead,
    FindMissingIssues,
    FrontCover,
    BackCover,
    ActiveImage,
    OpenLocal,
    EditRating,
    SearchCover,
    PersonImage,
    OpenWebLink,
};

struct TDetailsNavigation {
    TDetailsAction action = TDetailsAction::None;
    // The local path (OpenLocal) or the address (OpenWebLink).
    QString target;
    // Whether the browser may go on; everything but our own loads and
    // embedded video frames stays on the page.
    bool allow = false;

    bool operator==(const TDetailsNavigation&) const = default;
};

// The address as the engine gives it (percent-encoded).
TDetailsNavigation ClassifyDetailsNavigation(const QString& address, TNavigationOrigin origin, bool mainFrame);
// The file or folder an "http://local_" address names.
QString LocalLinkPath(const QString& address);
// The file an image's src attribute names for the image popups: character
// references decoded, a "file:///" prefix dropped; for the person viewer a
// web picture's small size becomes the original.
QString ImageSourceFile(const QString& source, bool personImage);
// A script that answers the src of the last picture at or below the page's
// active element ("" when none).
QString ActiveImageSourceScript();
