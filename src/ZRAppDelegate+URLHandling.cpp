/*
 * Sorts incoming links, files, text and command-line arguments and sends each to the part that
 * deals with it. openArguments turns arguments into URLs for openURLs, while
 * handlerShouldProcessURL takes a single URL. Both ask handledOnItsOwn first, which deals with
 * help, support, import files and guided extraction; what it declines goes to
 * ZRDragOperationProcessor as a download. Dropped pasteboard content goes straight to that
 * processor. URLs are logged through loggable, which strips passwords.
 */
#include "ZRAppDelegate.h"

#include "PlomtideUI/PTSupportDialogWindowController.h"
#include "TrovikCore/downloader/ZRDownloader.h"
#include "ZRApplicationPreferences.h"
#include "ZRCore/HelpBookManager.h"
#include "ZRCore/ZRDispatch.h"
#include "ZRCore/ZRLog.h"
#include "ZRCore/ZRURLQuery.h"
#include "ZRCoreUI/ZRPreferencePanesWindowController.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"
#include "ui/import/ImportFromFileParser.h"
#include "ui/preferences/custom_integrations/ZRCustomIntegrationsPreferencesBaseViewController.h"
#include "ui/util/ZRDragOperationProcessor.h"
#include "ui/util/ZRIntakeEngine.h"
#include "utils/scripting/ZRIntentCommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <vector>

namespace {
const QString supportScheme = QStringLiteral("trovik-support");
const QString applicationScheme = QStringLiteral("trovik");
const QString customIntegrationsPaneIdentifier = QStringLiteral("com.maroveld.preferences.custom.integration");
// A later launch hands text to the running one with this switch, as a Service would.
const QString serviceTextSwitch = QStringLiteral("--service-text");

// Links may carry a password; the log never does.
QString loggable(const QUrl& url) { return url.toString(QUrl::RemovePassword); }

bool isImportFile(const QUrl& url)
{
    // Only the last suffix counts and case does not matter: "Queue.CSV" and "list.old.csv" both
    // give "csv".
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    return url.isLocalFile() && (extension == QLatin1String("csv") || extension == QLatin1String("xml"));
}

bool isWebLink(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Only web pages reach the built-in browser.
void openInUserGuidedExtractionIfWebLink(const QUrl& url)
{
    if (!isWebLink(url)) {
        ZRLog(QStringLiteral("Refusing to open ") + loggable(url) + QStringLiteral(" in user-guided extraction: not a web link"));
        return;
    }
    ZRGuidedExtractionWindowController::openURLInUserGuidedExtraction(url);
}

// Read now; queued a moment later, in file order, without link processing.
void queueImportFile(const QUrl& url, QObject* context)
{
    // Parsing happens before anything is scheduled, so a file with an error is logged and adds
    // nothing to the queue.
    const ImportFromFileViewController::Parser::Result result = ImportFromFileViewController::Parser(url).parse();
    if (!result.ok()) {
        ZRLog(QStringLiteral("Ignoring ") + loggable(url) + QStringLiteral(" due to error: ") + result.error);
        return;
    }
    // Downloads that never reach the queue are freed with the pending work.
    auto downloads = std::make_shared<std::vector<std::unique_ptr<ZRDownloader>>>();
    // A record that yields no downloader is skipped; the others keep their order.
    for (const ImportFromFileViewController::URLToImport& record : result.records)
        if (std::unique_ptr<ZRDownloader> downloader = record.preparedDownloader())
            downloads->push_back(std::move(downloader));
    // The shared_ptr keeps this lambda copyable, which a captured vector of unique_ptr would not.
    // The context ties the pending work to the delegate.
    ZRDispatch::onMain(0.25, context, [downloads] {
        QList<ZRDownloader*> queued;
        // release gives up ownership here, so from this point the raw pointers belong to the
        // receiving side and the vector frees nothing.
        for (std::unique_ptr<ZRDownloader>& downloader : *downloads)
            queued.append(downloader.release());
        ZRIntakeEngine::shared().addDownloaders(queued);
    });
}

QUrl urlFromArgument(const QString& argument, const QString& workingDirectory)
{
    const QUrl url(argument, QUrl::StrictMode);
    // One letter before the colon would be a drive, not a scheme; a path has none.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(argument));
}
} // namespace

namespace {
// Help, support, import files and extraction requests; false for a link to download.
bool handledOnItsOwn(const QUrl& url, QObject* context)
{
    ZRLog(QStringLiteral("Processing URL ") + loggable(url));
    // The help book is asked first, so a link it accepts does not get as far as the scheme tests
    // below.
    if (HelpBookManager::shared().canHandleURL(url)) {
        HelpBookManager::shared().handleURL(url);
        return true;
    }
    if (url.scheme() == supportScheme) {
        ZRDispatch::onMain(1.0, context, [] { PTSupportDialogWindowController::shared().showWindow(nullptr, QString(), true); });
        return true;
    }
    if (isImportFile(url)) {
        queueImportFile(url, context);
        return true;
    }
    // The query is kept encoded so that an ampersand inside the nested link stays "%26" and does
    // not split the link in two.
    const QMap<QString, QString> query = urlQueryDictionary(url.query(QUrl::FullyEncoded));
    if (url.scheme() == applicationScheme && query.value(QStringLiteral("action")) == QLatin1String("open_in_uge")) {
        const QUrl link(query.value(QStringLiteral("url")), QUrl::StrictMode);
        // With an empty or malformed link the request is not taken here; the function returns
        // false and the caller treats the URL as a download.
        if (!link.isEmpty() && link.isValid()) {
            // Counts as handled even when the link is refused for not being a web link, so it is
            // not queued as a download either.
            openInUserGuidedExtractionIfWebLink(link);
            return true;
        }
    }
    return false;
}
} // namespace

void ZRAppDelegate::handlerShouldProcessURL(const QUrl& url)
{
    // The order matters: the support-page test runs first, and the download processor is reached
    // only when both handlers have declined.
    if (!continueUserActivity(url) && !handledOnItsOwn(url, this))
        ZRDragOperationProcessor().processURLs({ url });
}

void ZRAppDelegate::openURLs(const QList<QUrl>& urls)
{
    QStringList listed;
    for (const QUrl& url : urls)
        listed.append(loggable(url));
    ZRLog(QStringLiteral("Received URLs: [") + listed.join(QStringLiteral(", ")) + QLatin1Char(']'));

    // An integration file is recognised by the first URL alone, and the branch returns whether or
    // not the import could take place, so such a file is not queued as a download.
    if (!urls.isEmpty() && urls.constFirst().isLocalFile() && QFileInfo(urls.constFirst().path()).suffix() == QLatin1String("tkci")) {
        setupPreferences();
        ZRPreferencePanesWindowController* settings = ZRPreferencePanesWindowController::shared();
        // Both the window and the pane can be missing, and qobject_cast gives null for a pane of
        // another type; nothing is imported then.
        auto* pane = settings ? qobject_cast<ZRCustomIntegrationsPreferencesBaseViewController*>(settings->pane(customIntegrationsPaneIdentifier))
                              : nullptr;
        if (pane) {
            settings->selectPane(customIntegrationsPaneIdentifier);
            settings->showWindow();
            pane->importIntegration(urls.constFirst());
        }
        return;
    }
    // The links to download go to the queue together, as one batch.
    QList<QUrl> links;
    for (const QUrl& url : urls)
        if (!handledOnItsOwn(url, this))
            links.append(url);
    if (!links.isEmpty())
        ZRDragOperationProcessor().processURLs(links);
    // Opening files brings a tray-only application forward; it goes back to the tray.
    if (!ZRApplicationPreferences::showIconInDock())
        m_activationPolicy = ActivationPolicy::Accessory;
}

void ZRAppDelegate::openArguments(const QStringList& arguments, const QString& workingDirectory)
{
    // The verb counts only first, so a file named like it can still be opened as "./download".
    if (ZRIntentCommandLine::open(arguments, workingDirectory))
        return;
    QList<QUrl> urls;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        // A switch needs a value after it. As the last argument it fails this test, and its
        // leading dashes keep it from being taken for a file further down.
        if (argument == serviceTextSwitch && index + 1 < arguments.size()) {
            QMimeData pasteboard;
            // The increment consumes the value, so it is not read again as a URL. With
            // "--service-text", "hello", "a.csv", the text "hello" is dropped and only "a.csv"
            // reaches the URL list.
            pasteboard.setText(arguments[++index]);
            dropStringOnDockIcon(&pasteboard);
        } else if (argument == dockMenuActionSwitch && index + 1 < arguments.size()) {
            performDockMenuAction(arguments[++index]);
        } else if (!argument.startsWith(QLatin1String("--")) && !argument.isEmpty()) {
            // Unknown switches and empty arguments do not get here and are skipped without a
            // message.
            urls.append(urlFromArgument(argument, workingDirectory));
        }
    }
    // Called once after the loop, so that links from one command line stay in one batch.
    if (!urls.isEmpty())
        openURLs(urls);
}

void ZRAppDelegate::dropURLsOnDockIcon(const QMimeData* pasteboard)
{
    ZRDragOperationProcessor().handlePasteboardContent(pasteboard);
}

void ZRAppDelegate::dropStringOnDockIcon(const QMimeData* pasteboard)
{
    ZRDragOperationProcessor().handlePasteboardContent(pasteboard);
}

void ZRAppDelegate::linkFilterWindowControllerOpenLinkInUserGuidedExtraction(const QUrl& url)
{
    // Uses the same web-link check as the URL scheme, so the link filter cannot open a local file
    // in the browser.
    openInUserGuidedExtractionIfWebLink(url);
}
