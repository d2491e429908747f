#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The links in a text, in order of appearance, duplicates kept. Only what parses as an
// absolute http, https or ftp URL counts.
QList<QUrl> allURLs(const QString& text);

// Texts longer than this are searched off the main thread, so the windows and the scripting
// interface keep answering meanwhile.
inline constexpr qsizetype largeLinkSearchLength = 64 * 1024;
