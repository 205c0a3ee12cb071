#pragma once
// Copies of sent and received documents, written when the setting
// WriteDebugFiles is on, never hold the account's password or its digest.
// Every writer of such a copy passes the text through MaskDebugCopySecrets.
#include <QString>
#include <QStringList>

inline const QString kDebugCopyMask = QStringLiteral("********");

// The text with the content of every "password" element, JSON member and
// form field replaced by the mask, and every occurrence of the given
// secrets (the password, its digest; compared without regard to case)
// replaced as well.
QString MaskDebugCopySecrets(const QString& text, const QStringList& secrets = {});
