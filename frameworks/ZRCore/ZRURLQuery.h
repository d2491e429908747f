#pragma once

#include <QMap>
#include <QString>
#include <QUrl>

// The query's pairs, keys and values percent-decoded ("+" stays a plus sign). When a key
// repeats, the last value wins; a pair without "=" has the empty value; empty keys are skipped.
QMap<QString, QString> urlQueryDictionary(const QString& query);
QMap<QString, QString> urlQueryDictionary(const QUrl& url);
