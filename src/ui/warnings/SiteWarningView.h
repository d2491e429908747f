#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Warns about sites that need the user's attention before their links are downloaded, each
// warning once. It also remembers what it was asked about.
class SiteWarningView {
public:
    struct Configuration {
        QString name;     // part of the shown flag's key
        int version = 1;  // a new version is shown again
        QStringList hosts; // a link matches on one of these hosts or below it
        QString messageText;
        QString informativeText;

        bool matches(const QUrl& link) const;
    };

    // The warnings this build knows, in the order they are shown.
    static QList<Configuration> builtInConfigurations();

    static void showIfNecessary(const QList<QUrl>& links);
    // Shows, through the alert presenter, every configuration matching any of the links whose
    // warning was not shown yet, and marks it shown.
    static void showIfNecessary(const QList<QUrl>& links, const QList<Configuration>& configurations);

    // Every call so far, oldest first.
    static QList<QList<QUrl>> requestedLinks();
    static void clearRequestedLinks();
};
