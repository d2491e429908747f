#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>
#include <optional>

class QMimeData;

// The one entry for pasted and dropped content and for ready lists of links. Keeps no state:
// make one where it is needed.
class ZRDragOperationProcessor {
public:
    // Text and other files read for links are read only up to this size.
    static constexpr qint64 maximumTextFileSize = 16 * 1024 * 1024;
    static constexpr qint64 maximumWebLocationFileSize = 1024 * 1024;
    using FormatSizes = QList<std::pair<QString, qsizetype>>;

    // Extracts the links and hands them to processURLs(); true only when it accepted them.
    // Long texts and large text files are searched off the main thread: they are accepted at
    // once and their links follow; contents keep their order on the way to the queue.
    bool handlePasteboardContent(const QMimeData* pasteboard) const;
    // The links of the content, absent rather than empty. Import files among it are queued
    // here directly and contribute no link.
    std::optional<QList<QUrl>> extractURLs(const QMimeData* pasteboard) const;
    // The gate in front of the engine: refuses everything while the build is outdated;
    // true when the links went to the engine.
    bool processURLs(const QList<QUrl>& urls) const;

    // The web page named in the outdated-build alert.
    static QString productWebPage();

private:
    bool handOver(const std::optional<QList<QUrl>>& urls, const FormatSizes& formatSizes) const;
    static void searchInBackground(std::function<QList<QUrl>()> search, const FormatSizes& formatSizes);
    static void handOverSearchedContents();
    std::optional<QList<QUrl>> urlsInFile(const QString& path) const;
    std::optional<QUrl> _urlInWebLoc(const QString& path) const;
    void queueImportFile(const QString& path) const;
    // Both read nothing but their argument, so they may run on any thread.
    static QList<QUrl> urlsInText(const QString& path);
    static QList<QUrl> urlsInString(QString string);
    void showOutdatedBuildAlert() const;
};
