#pragma once

#include "ui/import/ImportFromFileViewController.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class ZRDownloader;

// One record of an import file.
struct ImportFromFileViewController::URLToImport {
    QUrl url;
    QString title;                     // never empty
    std::optional<QString> customPath; // absent or empty: the usual destination

    // The engine's download for the record, or none when nothing handles the link.
    std::unique_ptr<ZRDownloader> _downloader() const;
    // The same, carrying the record's title and, when usable, its folder.
    std::unique_ptr<ZRDownloader> preparedDownloader() const;
    // "title [link]", how a record without a download is listed to the user.
    QString skippedEntry() const;

    // Custom site integrations are asked after the engine's own kinds; the application installs them.
    using CustomIntegrationLookup = std::function<std::unique_ptr<ZRDownloader>(const QUrl&)>;
    static void setCustomIntegrationLookup(CustomIntegrationLookup lookup);

    friend bool operator==(const URLToImport&, const URLToImport&) = default;
};
