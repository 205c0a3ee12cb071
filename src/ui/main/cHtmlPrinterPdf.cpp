// Our header and footer written into the browser engine's PDF as text, by
// an incremental update: the pages the engine drew stay as they are (their
// text stays text), each gets one more content stream with our lines.
#include "ui/main/cHtmlPrinter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <functional>
#include <optional>

namespace {

// The name that ties the text operators in TextLine to the font entry StampPdf puts into each
// page's resources; both must use the same one, and it must not match a font name of the engine's.
const char* const kFontName = "IkHeaderFont";

// What ReadXref learns of the file. It refers to the caller's bytes without copying them, so they
// must outlive it. size is the trailer's /Size, the first free object number; root and info are
// kept as reference text such as "12 0 R", ready to be copied into the new trailer.
struct TPdfFile {
    const QByteArray& bytes;
    QHash<int, qsizetype> offsets; // object number -> offset of "n 0 obj"
    int size = 0;
    qsizetype startXref = -1;
    QByteArray root;
    QByteArray info;
};

// The last match counts, because a file that was updated incrementally has one "startxref" for
// each update.
qsizetype LastIndexOf(const QByteArray& bytes, const char* text)
{
    return bytes.lastIndexOf(QByteArray(text));
}

// The classic cross-reference table and trailer at the end; an engine that
// writes cross-reference streams instead is not ours to change.
bool ReadXref(TPdfFile& file)
{
    const QByteArray& bytes = file.bytes;
    const qsizetype start = LastIndexOf(bytes, "startxref");
    if (start < 0)
        return false;
    bool ok = false;
    // Skips the nine letters of "startxref" and takes the first line after it: "\n12345\n%%EOF"
    // gives 12345.
    file.startXref = bytes.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || file.startXref <= 0 || file.startXref >= bytes.size() || !bytes.mid(file.startXref).startsWith("xref"))
        return false;
    // If no line break follows, this becomes 0 and the loop below does not start.
    qsizetype at = bytes.indexOf('\n', file.startXref) + 1;
    // Subsections "first count", then count lines of 20 bytes.
    while (at > 0 && at < bytes.size() && !bytes.mid(at).startsWith("trailer")) {
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        if (lineEnd < 0)
            return false;
        const QList<QByteArray> head = bytes.mid(at, lineEnd - at).trimmed().split(' ');
        if (head.size() != 2)
            return false;
        const int first = head[0].toInt();
        const int count = head[1].toInt();
        at = lineEnd + 1;
        for (int i = 0; i < count; ++i) {
            const QByteArray entry = bytes.mid(at, 20);
            if (entry.size() < 18)
                return false;
            // An entry is ten digits of offset, a space, five of generation, a space and the kind
            // at index 17. Free entries are skipped, so their numbers count as missing. In a
            // subsection headed "5 3" the entries are objects 5, 6 and 7.
            if (entry[17] == 'n')
                file.offsets.insert(first + i, entry.left(10).toLongLong());
            at += 20;
        }
    }
    const qsizetype trailer = bytes.indexOf("trailer", file.startXref);
    if (trailer < 0)
        return false;
    const QByteArray dict = bytes.mid(trailer, start - trailer);
    const auto value = [&dict](const char* key) {
        // The reference form is tried before the plain number; otherwise "/Root 12 0 R" would give
        // only "12".
        const QRegularExpression pattern(QStringLiteral("/%1\\s+(\\d+\\s+\\d+\\s+R|\\d+)").arg(QLatin1String(key)));
        return QRegularExpression(pattern).match(QString::fromLatin1(dict)).captured(1).toLatin1();
    };
    file.size = value("Size").toInt();
    file.root = value("Root");
    file.info = value("Info");
    // /Info is optional; without a size or a root no update can be written.
    return file.size > 0 && !file.root.isEmpty();
}

// The dictionary text of an object that is no stream ("<<...>>"); empty
// when the object is missing or holds a stream.
QByteArray ObjectDictionary(const TPdfFile& file, int number)
{
    const auto found = file.offsets.find(number);
    if (found == file.offsets.end())
        return {};
    const QByteArray& bytes = file.bytes;
    const qsizetype open = bytes.indexOf("<<", found.value());
    const qsizetype end = bytes.indexOf("endobj", found.value());
    // A "<<" after "endobj" belongs to a later object, so this one holds no dictionary.
    if (open < 0 || end < 0 || open > end)
        return {};
    QByteArray body = bytes.mid(open, end - open).trimmed();
    if (body.contains("stream") || !body.endsWith(">>"))
        return {};
    return body;
}

// The object number of a reference: "12 0 R" gives 12. Empty text gives 0, the number PDF reserves
// as free, so the lookup that follows finds nothing and the file is refused.
int Reference(const QByteArray& text)
{
    return text.trimmed().split(' ').value(0).toInt();
}

// The value of a key as written in the file, if it is a reference, an array without inner arrays
// or a name; empty for anything else. StampPdf relies on the unchanged text to find and replace
// it.
QByteArray Entry(const QByteArray& dict, const char* key)
{
    const QRegularExpression pattern(QStringLiteral("/%1\\s*(\\d+\\s+\\d+\\s+R|\\[[^\\]]*\\]|/\\w+)").arg(QLatin1String(key)));
    return pattern.match(QString::fromLatin1(dict)).captured(1).toLatin1();
}

// The leaf pages in order, from the page tree.
bool CollectPages(const TPdfFile& file, int node, std::vector<int>& pages, int depth = 0)
{
    const QByteArray dict = ObjectDictionary(file, node);
    // The depth limit ends the recursion when nodes refer back to each other.
    if (dict.isEmpty() || depth > 32)
        return false;
    const QByteArray type = Entry(dict, "Type");
    if (type == "/Page") {
        pages.push_back(node);
        return true;
    }
    if (type != "/Pages")
        return false;
    static const QRegularExpression refs(QStringLiteral("(\\d+)\\s+\\d+\\s+R"));
    const QByteArray kids = Entry(dict, "Kids");
    // Kids are visited in the order written, which is the page order: "[4 0 R 9 0 R]" visits 4,
    // then 9. One unreadable kid refuses the whole file.
    for (auto match = refs.globalMatch(QString::fromLatin1(kids)); match.hasNext();)
        if (!CollectPages(file, match.next().captured(1).toInt(), pages, depth + 1))
            return false;
    return true;
}

// A text for a PDF string in the standard Latin encoding: characters the
// encoding lacks become "?".
QByteArray PdfString(const QString& text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const char latin = u < 256 && u >= 32 ? char(u) : '?';
        // Brackets delimit a PDF string and the backslash escapes, so all three need one before
        // them: "a(b)" becomes "(a\(b\))".
        if (latin == '(' || latin == ')' || latin == '\\')
            out += '\\';
        out += latin;
    }
    return out + ')';
}

// Fixed notation, since PDF numbers allow no exponent: 8 becomes "8.00".
QByteArray Number(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// Centred on the page at the baseline, in points from the page's bottom.
QByteArray TextLine(const QString& text, double pageWidth, double baseline, double size)
{
    if (text.isEmpty())
        return {};
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(size);
    // The measured width is taken as pixels at 96 to the inch and turned into points: 160 pixels
    // are 120 points, which on a page 595 wide puts x at 237.5. A text wider than the page starts
    // at its left edge.
    const double width = QFontMetricsF(font).horizontalAdvance(text) * 72.0 / 96.0;
    const double x = std::max(0.0, (pageWidth - width) / 2);
    return "BT /" + QByteArray(kFontName) + ' ' + Number(size) + " Tf 1 0 0 1 " + Number(x) + ' ' + Number(baseline) +
           " Tm " + PdfString(text) + " Tj ET\n";
}

// /Length counts the content alone, not the line break before "endstream"; for "q" it is 1.
QByteArray StreamObject(int number, const QByteArray& content)
{
    return QByteArray::number(number) + " 0 obj\n<</Length " + QByteArray::number(content.size()) + ">> stream\n" +
           content + "\nendstream\nendobj\n";
}

} // namespace

// Appends new and changed objects behind the original bytes, so the old offsets stay valid. The
// result is assigned only at the end, so every refusal leaves it empty and Print can paint the
// pages instead. Both line functions must be set, and pdf and stamped must be different objects,
// as stamped is cleared first.
bool THtmlPrinter::StampPdf(const QByteArray& pdf, const TPdfDecorationLines& lines, QByteArray& stamped)
{
    stamped.clear();
    TPdfFile file{pdf, {}, 0, -1, {}, {}};
    if (!ReadXref(file))
        return false;
    const QByteArray catalog = ObjectDictionary(file, Reference(file.root));
    std::vector<int> pages;
    if (catalog.isEmpty() || !CollectPages(file, Reference(Entry(catalog, "Pages")), pages) || pages.empty())
        return false;

    QByteArray update = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    std::vector<std::pair<int, qsizetype>> written; // object number, offset
    int next = file.size;
    // The offset is taken before the text is appended and counts from the start of the finished
    // file, as the new table needs.
    const auto add = [&](int number, const QByteArray& text) {
        written.emplace_back(number, pdf.size() + update.size());
        update += text;
    };
    const int font = next++;
    add(font, QByteArray::number(font) + " 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                          "/Encoding /WinAnsiEncoding>>\nendobj\n");
    // The engine's drawing may leave its coordinate system changed: it is
    // enclosed in a saved state, so our lines start from the page's own.
    const int save = next++;
    add(save, StreamObject(save, "q"));
    const int pageCount = int(pages.size());
    for (int index = 0; index < pageCount; ++index) {
        QByteArray dict = ObjectDictionary(file, pages[std::size_t(index)]);
        const QByteArray contents = Entry(dict, "Contents");
        const QList<QByteArray> box = Entry(dict, "MediaBox").replace('[', ' ').replace(']', ' ').simplified().split(' ');
        // The page must carry these entries itself, with its resources written inline, because the
        // edits below work on its own text.
        if (contents.isEmpty() || box.size() != 4 || !dict.contains("/Resources <<"))
            return false;
        const double width = box[2].toDouble() - box[0].toDouble();
        const double height = box[3].toDouble() - box[1].toDouble();
        // A page's streams run as one: the shared "q", the engine's drawing, then this. The first
        // "Q" restores the state saved there, and our own pair encloses the lines, drawn in black.
        QByteArray ours = "Q q 0 g\n";
        // PDF measures upwards from the bottom, so the header's distance is subtracted: on a page
        // 842 high, a baseline 20 from the top lies at 822.
        ours += TextLine(lines.header(index + 1, pageCount), width, height - lines.headerBaseline, lines.size);
        ours += TextLine(lines.footer(index + 1, pageCount), width, lines.footerBaseline, lines.size);
        ours += "Q";
        const int stream = next++;
        add(stream, StreamObject(stream, ours));
        // Arrays of streams do not nest, so the brackets go: "[5 0 R 6 0 R]" becomes "[31 0 R 5 0
        // R 6 0 R 40 0 R]" with 31 as the saving stream and 40 as ours.
        const QByteArray inner = contents.startsWith('[') ? contents.mid(1, contents.size() - 2) : contents;
        dict.replace("/Contents " + contents, "/Contents [" + QByteArray::number(save) + " 0 R " + inner + ' ' +
                                                   QByteArray::number(stream) + " 0 R]");
        const QByteArray fontEntry = '/' + QByteArray(kFontName) + ' ' + QByteArray::number(font) + " 0 R ";
        // An existing font dictionary is extended, so the engine's fonts stay reachable; a second
        // /Font key beside it would clash.
        if (dict.contains("/Font <<"))
            dict.replace("/Font <<", "/Font <<" + fontEntry);
        else
            dict.replace("/Resources <<", "/Resources <</Font <<" + fontEntry + ">> ");
        // The page keeps its object number, so the page tree still points to it and the newer
        // table entry replaces the older.
        add(pages[std::size_t(index)], QByteArray::number(pages[std::size_t(index)]) + " 0 obj\n" + dict + "\nendobj\n");
    }
    // One subsection per object: the numbers are not in one run.
    const qsizetype xref = pdf.size() + update.size();
    update += "xref\n";
    // Each entry must be exactly 20 bytes, including the space before the line break: offset 1234
    // gives "0000001234 00000 n \n".
    for (const auto& [number, offset] : written)
        update += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') +
                  " 00000 n \n";
    // /Prev leads to the old table, where readers find the objects not rewritten here. /Size is
    // one above the highest number used.
    update += "trailer\n<</Size " + QByteArray::number(next) + " /Root " + file.root +
              (file.info.isEmpty() ? QByteArray() : " /Info " + file.info) + " /Prev " +
              QByteArray::number(file.startXref) + ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    stamped = pdf + update;
    return true;
}
