#include "ui/util/ZRDragOperationProcessor.h"

#include "PlomtideUI/PTPreferences.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRStringURLs.h"
#include "TrovikCore/media/ZRVideoQuality.h"
#include "Updating/HVUpdateProvider.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRPropertyList.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRMessageCenter.h"
#include "ui/import/ImportFromFileParser.h"
#include "ui/util/ZRIntakeEngine.h"
#include "ui/util/ZRURLString.h"
#include "ui/warnings/SiteWarningView.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <memory>
#include <QtConcurrent>

namespace {
// Each format with its size: pasted text may be private, so the log names no more.
ZRDragOperationProcessor::FormatSizes formatSizes(const QMimeData* pasteboard)
{
    ZRDragOperationProcessor::FormatSizes sizes;
    for (const QString& format : pasteboard->formats())
        sizes.append({ format, pasteboard->data(format).size() });
    return sizes;
}

QString describe(const ZRDragOperationProcessor::FormatSizes& sizes)
{
    QStringList types;
    for (const auto& [format, size] : sizes)
        types.append(format + QStringLiteral(" (") + QString::number(size) + QStringLiteral(" bytes)"));
    return types.isEmpty() ? QStringLiteral("an empty pasteboard") : types.join(QStringLiteral(", "));
}

// Contents handed over while a search runs wait behind it, so links reach the queue in the
// order their contents came. Only the main thread touches this.
struct PendingContent {
    bool searched = false;
    std::optional<QList<QUrl>> urls;
    ZRDragOperationProcessor::FormatSizes formatSizes;
};
QList<std::shared_ptr<PendingContent>>& pendingContents()
{
    static QList<std::shared_ptr<PendingContent>> contents;
    return contents;
}

bool isHLSPlaylist(const QUrl& url)
{
    return ZRVideoQuality::formatFromString(QFileInfo(url.path()).suffix()) == ZRVideoQuality::Format::HLS;
}

QString urlList(const QList<QUrl>& urls)
{
    QStringList strings;
    // A link may carry a password; the log never does.
    for (const QUrl& url : urls)
        strings.append(url.toString(QUrl::RemovePassword));
    return QStringLiteral("[") + strings.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// The encoding its byte-order mark names, else UTF-8, else an older single-byte text.
QString decodedText(const QByteArray& data)
{
    QStringDecoder decoder(QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8));
    const QString text = decoder.decode(data);
    return decoder.hasError() ? QString::fromLatin1(data) : text;
}
} // namespace

bool ZRDragOperationProcessor::handlePasteboardContent(const QMimeData* pasteboard) const
{
    if (!pasteboard)
        return false;
    const FormatSizes sizes = formatSizes(pasteboard);
    ZRLog(QStringLiteral("Processing ") + describe(sizes));

    const QList<QUrl> pasteboardURLs = pasteboard->urls();
    if (pasteboardURLs.isEmpty() && pasteboard->hasText()) {
        const QString text = pasteboard->text();
        if (text.size() > largeLinkSearchLength) {
            searchInBackground([text] { return urlsInString(text); }, sizes);
            return true;
        }
    } else if (!pasteboardURLs.isEmpty() && pasteboardURLs.constFirst().isLocalFile()) {
        const QFileInfo file(pasteboardURLs.constFirst().toLocalFile());
        const QString extension = file.suffix().toLower();
        const bool readAsText = !isHLSPlaylist(pasteboardURLs.constFirst()) && !file.fileName().endsWith(QLatin1String(".webloc"))
            && extension != QLatin1String("csv") && extension != QLatin1String("xml");
        if (readAsText && file.size() > largeLinkSearchLength) {
            searchInBackground([path = file.filePath()] { return urlsInText(path); }, sizes);
            return true;
        }
    }
    if (pendingContents().isEmpty())
        return handOver(extractURLs(pasteboard), sizes);
    auto content = std::make_shared<PendingContent>(PendingContent { true, extractURLs(pasteboard), sizes });
    pendingContents().append(content);
    return content->urls.has_value();
}

void ZRDragOperationProcessor::searchInBackground(std::function<QList<QUrl>()> search, const FormatSizes& formatSizes)
{
    auto content = std::make_shared<PendingContent>();
    content->formatSizes = formatSizes;
    pendingContents().append(content);
    auto* watcher = new QFutureWatcher<QList<QUrl>>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, content] {
        watcher->deleteLater();
        const QList<QUrl> urls = watcher->result();
        content->urls = urls.isEmpty() ? std::nullopt : std::optional<QList<QUrl>>(urls);
        content->searched = true;
        handOverSearchedContents();
    });
    watcher->setFuture(QtConcurrent::run(std::move(search)));
}

void ZRDragOperationProcessor::handOverSearchedContents()
{
    QList<std::shared_ptr<PendingContent>>& contents = pendingContents();
    while (!contents.isEmpty() && contents.constFirst()->searched) {
        const std::shared_ptr<PendingContent> content = contents.takeFirst();
        ZRDragOperationProcessor().handOver(content->urls, content->formatSizes);
    }
}

bool ZRDragOperationProcessor::handOver(const std::optional<QList<QUrl>>& urls, const FormatSizes& formatSizes) const
{
    if (urls && !urls->isEmpty()) {
        ZRLog(QStringLiteral("Found ") + QString::number(urls->size()) + QStringLiteral(" URLs: ") + urlList(*urls));
        return processURLs(*urls);
    }
    QStringList formats;
    for (const auto& [format, size] : formatSizes)
        formats.append(format);
    ZRLog(QStringLiteral("Found nothing. ") + (formats.isEmpty() ? QStringLiteral("nil") : formats.join(QStringLiteral(", "))));
    for (const auto& [format, size] : formatSizes)
        ZRLog(QStringLiteral("\t") + format + QStringLiteral(": ") + QString::number(size) + QStringLiteral(" bytes"));
    return false;
}

std::optional<QList<QUrl>> ZRDragOperationProcessor::extractURLs(const QMimeData* pasteboard) const
{
    const std::optional<QString> string = pasteboard->hasText() ? std::optional<QString>(pasteboard->text()) : std::nullopt;
    const QList<QUrl> pasteboardURLs = pasteboard->urls();
    const std::optional<QUrl> url = pasteboardURLs.isEmpty() ? std::nullopt : std::optional<QUrl>(pasteboardURLs.constFirst());

    QList<QUrl> result;
    if (url && (!url->isLocalFile() || isHLSPlaylist(*url))) {
        // A local playlist is a link the engine streams from, not a file to read.
        if (const std::optional<QUrl> link = urlFromString(url->toString(QUrl::FullyEncoded)))
            result.append(*link);
    } else if (url) {
        if (const std::optional<QList<QUrl>> found = urlsInFile(url->toLocalFile()))
            result = *found;
    } else if (string) {
        result = urlsInString(*string);
    } else {
        return std::nullopt;
    }
    return result.isEmpty() ? std::nullopt : std::optional<QList<QUrl>>(result);
}

std::optional<QList<QUrl>> ZRDragOperationProcessor::urlsInFile(const QString& path) const
{
    if (path.endsWith(QLatin1String(".webloc"))) {
        const std::optional<QUrl> link = _urlInWebLoc(path);
        return link ? std::optional<QList<QUrl>>({ *link }) : std::nullopt;
    }
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("csv") || extension == QLatin1String("xml")) {
        queueImportFile(path);
        return std::nullopt;
    }
    return urlsInText(path);
}

std::optional<QUrl> ZRDragOperationProcessor::_urlInWebLoc(const QString& path) const
{
    ZRPropertyList::Limits limits;
    limits.maxInputSize = maximumWebLocationFileSize;
    const ZRPropertyList::Result plist = ZRPropertyList::readFile(path, limits);
    QString error = plist.error;
    if (plist.ok() && plist.value.typeId() != QMetaType::QVariantMap)
        error = QStringLiteral("The data isn’t in the correct format.");
    if (!error.isEmpty()) {
        ZRLog(QStringLiteral("Can't process ") + QUrl::fromLocalFile(path).toString() + QStringLiteral(" due to ") + error);
        return std::nullopt;
    }
    const QVariant link = plist.value.toMap().value(QStringLiteral("URL"));
    if (link.typeId() != QMetaType::QString)
        return std::nullopt;
    return urlFromString(link.toString());
}

void ZRDragOperationProcessor::queueImportFile(const QString& path) const
{
    const QUrl fileURL = QUrl::fromLocalFile(path);
    const ImportFromFileViewController::Parser::Result parsed = ImportFromFileViewController::Parser(fileURL).parse();
    if (!parsed.ok()) {
        ZRLog(QStringLiteral("Ignoring ") + fileURL.toString() + QStringLiteral(" due to error: ") + parsed.error);
        return;
    }
    QList<ZRDownloader*> downloads;
    for (const ImportFromFileViewController::URLToImport& record : parsed.records)
        if (std::unique_ptr<ZRDownloader> downloader = record.preparedDownloader())
            downloads.append(downloader.release());
    ZRIntakeEngine::shared().addDownloaders(downloads);
}

QList<QUrl> ZRDragOperationProcessor::urlsInText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumTextFileSize)
        return {};
    const QByteArray data = file.read(maximumTextFileSize);
    if (!QMimeDatabase().mimeTypeForFileNameAndData(path, data).inherits(QStringLiteral("text/plain")))
        return {};
    return allURLs(decodedText(data));
}

QList<QUrl> ZRDragOperationProcessor::urlsInString(QString string)
{
    // A list pasted with a bullet or a symbol first: what comes before the first link is dropped.
    if (!string.isEmpty() && string.front().unicode() > 0x7F) {
        const qsizetype start = string.indexOf(QLatin1String("http"));
        if (start >= 0)
            string = string.mid(start);
    }
    return allURLs(string);
}

bool ZRDragOperationProcessor::processURLs(const QList<QUrl>& urls) const
{
    if (ZRMessageCenter::shared().isSeveralUpdatesBehind()) {
        showOutdatedBuildAlert();
        return false;
    }
    if (urls.isEmpty())
        return false;
    ZRPreferences::shared().perform([] { PTPreferences::dropZoneDidProcessAnyContent.set(true); }, true);
    // The warning may ask the user something; the links are on their way before it does.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [urls] { SiteWarningView::showIfNecessary(urls); },
        Qt::QueuedConnection);
    ZRIntakeEngine::shared().processLinks(urls);
    return true;
}

QString ZRDragOperationProcessor::productWebPage() { return QStringLiteral("https://www.maroveld.com/trovik"); }

void ZRDragOperationProcessor::showOutdatedBuildAlert() const
{
    ZRAlert alert;
    alert.messageText = Localized("You are several updates behind - please, update Trovik first.");
    alert.informativeText = Localized("Please, keep Trovik updated - each update brings support for many new websites and "
                                      "improves support for existing ones. If you cannot update for any reason, please "
                                      "redownload Trovik from its webpage (%1). If you have any questions, don't hesitate to "
                                      "contact us using the in-app support dialog accessible via the Support button in the "
                                      "bottom-right corner of the main window.")
                                .arg(productWebPage());
    // Every build of ours checks its own update feed, so the update button is always offered.
    alert.buttons.append(Localized("Update"));
    alert.addCancelButton();
    if (ZRAlertPresenter::shared().runModal(alert).response == ZRAlertFirstButtonReturn)
        HVUpdateProvider::shared().checkForUpdates(true);
}
