#pragma once
// Support of the embedded browser that shows the details page and the print
// preview: the engine version and a matching user agent, showing an HTML
// text in a browser control from memory, and inlining the local script files
// that generated HTML refers to, so that such a page works without files.
#include <QString>
#include <QUrl>

class TRegistryHive;
class TWebBrowserControl;

// --- Engine version and user agent ---
// The part before the first "." of the value "Version" (GetIEServiceVersion:
// "svcVersion") of the key "Software\Microsoft\Internet Explorer" in the
// machine's registry; empty when the key or the value is missing. This
// system keeps no such key, so without a hive both are empty.
QString GetIEVersion(const TRegistryHive* machineHive = nullptr);
QString GetIEServiceVersion(const TRegistryHive* machineHive = nullptr);
// The user agent for the engine's major version (svcVersion, else Version,
// else 8); empty for a version without a text.
QString GetIEUserAgent(const TRegistryHive* machineHive = nullptr);
QString UserAgentForEngineVersion(int majorVersion);

// --- Showing HTML ---
// WebEngine shows nothing for an in-memory page whose encoded address is
// above this size; such pages are written to a file in the temporary folder
// and loaded from there.
inline constexpr qsizetype kMaxInMemoryPageBytes = qsizetype(2) * 1024 * 1024;
// Milliseconds the browser may take to become ready before we go on.
inline constexpr int kBrowserReadyTimeOutMs = 10000;
// The old-engine file and the file of large pages.
QString BrowserPageFileName();

// Shows the HTML in the control, replacing its page without navigating when
// it already holds one. Relative addresses resolve against baseAddress, or
// against the page's own <BASE href> when none is given. The engine version
// comes from the hive as in GetIEVersion. Every step goes to the log at the
// trace level.
void ShowHTMLInWebBrowser(TWebBrowserControl* browser, const QString& html, const QUrl& baseAddress = QUrl(),
                          const TRegistryHive* machineHive = nullptr);
// Processes events until the control is interactive or complete, or the
// time-out passed; false on time-out.
bool WaitForBrowserReady(TWebBrowserControl& browser, int timeOutMs = kBrowserReadyTimeOutMs);

// --- Inlining script files ---
// Every script element with a src file becomes an inline script holding the
// file's text. Raises EAppError when such a file cannot be read.
QString InlineScriptFiles(const QString& html);
// The next "<script" element at or after position (1-based), ended by the
// nearer of "</script>" and "/>"; position is set just after it, or to 0
// (and the result empty) when none is left.
QString FindNextScriptTag(const QString& html, int& position);
// The element's src="..." value without any "file://" and with its HTML
// entities decoded; empty without src.
QString GetScriptSrcFile(const QString& scriptTag);
// The whole file as text in the system's 8-bit encoding, without byte-order
// mark detection. Raises EAppError when it cannot be read.
QString LoadFileAsString(const QString& fileName);
