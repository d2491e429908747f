#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// A typed, pasted or imported string taken as one URL. Strict: spaces, stray quotes, brackets
// and broken percent escapes make it fail, and an empty string never parses.
std::optional<QUrl> urlFromString(const QString& string);
