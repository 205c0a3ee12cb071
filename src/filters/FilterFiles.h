#pragma once
// Reading and writing the small XML files of the user files folder (saved
// filters, presets).
#include <QString>

class TXmlDocument;
class TXmlElement;

// The whole text of a file: a byte-order mark picks UTF-8 or UTF-16, a file
// without one is read in the local 8-bit encoding. False when the file does
// not exist or cannot be read.
bool ReadXmlTextFile(const QString& fileName, QString& text);
// Writes the document, indented, in UTF-8 with a byte-order mark; through a
// temporary file, so a failed write leaves the old file. False on failure.
bool WriteXmlFileWithBOM(const QString& fileName, const TXmlDocument& document);
// Copies a file that could not be read to a new name beside it (the name
// and ".damaged", numbered when taken) before the program writes over it;
// returns the copy's name, empty when the copy failed.
QString KeepDamagedFile(const QString& fileName);
// Why a file's document did not load, to follow the file's name in a
// message: "declares XML entities, ..." or "is not valid XML (...)".
QString XmlFileProblem(const TXmlDocument& document);
// Appends the text as CDATA; a "]]>" in it is split across two sections,
// so that the text reads back unchanged.
void AppendCDataText(TXmlElement& element, const QString& text);
