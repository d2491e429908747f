#pragma once

#include <QList>
#include <QUrl>

// Warns about sites that need the user's attention before their links are downloaded.
// For now it only remembers what it was asked about.
class SiteWarningView {
public:
    static void showIfNecessary(const QList<QUrl>& links);

    // Every call so far, oldest first.
    static QList<QList<QUrl>> requestedLinks();
    static void clearRequestedLinks();
};
