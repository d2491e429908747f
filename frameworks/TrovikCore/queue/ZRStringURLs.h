#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The links in a text, in order of appearance, duplicates kept. Only what parses as an
// absolute http, https or ftp URL counts.
QList<QUrl> allURLs(const QString& text);
