#pragma once
// Fixed texts of the product. Addresses on the maker's web site are kept
// here so one place names them all.
#include <QString>

namespace ProductInfo {
// Short product name: messages, the log's session header.
inline const QString kProductName = QStringLiteral("Inkvault");
// Maker's brand and product name: application title, main caption, the
// name under which one instance per user is enforced.
inline const QString kProductTitle = QStringLiteral("KVX Inkvault");
// Folder of the maker between the local data folder and the product folder.
inline const QString kMakerFolder = QStringLiteral("KVX");
// Folder name of the product under documents and local data.
inline const QString kProductFolder = QStringLiteral("Inkvault");

inline const QString kHomePageUrl = QStringLiteral("https://www.kvx-software.example/");
inline const QString kProductPageUrl = QStringLiteral("https://www.kvx-software.example/inkvault/");
inline const QString kSupportPageUrl = QStringLiteral("https://help.kvx-software.example/inkvault/");
inline const QString kLegalNotice = QStringLiteral("Copyright \u00A9 KVX Software. All rights reserved.");
} // namespace ProductInfo
