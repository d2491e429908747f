/*
 * Turns a download intent into queued downloaders and answers with one code. Both handle()
 * overloads refuse missing input, reduce the rest to a list of links and share handleLinks(). That
 * function makes downloaders itself for the links that have a downloader class and leaves others
 * to the engine's link processing; Success means nothing was left over, InProgress that something
 * was.
 */
#include "utils/scripting/DownloadURLsHandler.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/downloader/ZRDownloaderClass.h"
#include "TrovikCore/queue/ZRStringURLs.h"
#include "ZRCore/ZRLog.h"
#include "ui/util/ZRIntakeEngine.h"

using Code = ZRDownloadURLsIntentResponseCode;

void DownloadURLsHandler::handle(
    const ZRDownloadURLsIntent& intent, const std::function<void(ZRDownloadURLsIntentResponse)>& completion) const
{
    if (!intent.urls || intent.urls->isEmpty()) {
        completion({ Code::Failure });
        return;
    }
    completion({ handleLinks(*intent.urls, intent.postprocessing, intent.destination) });
}

void DownloadURLsHandler::handle(
    const ZRDownloadURLsInTextIntent& intent, const std::function<void(ZRDownloadURLsInTextIntentResponse)>& completion) const
{
    // Only a missing text fails here; a text in which no links are found goes on with an empty
    // list.
    if (!intent.text) {
        completion({ Code::Failure });
        return;
    }
    completion({ handleLinks(allURLs(*intent.text), intent.postprocessing, intent.destination) });
}

Code DownloadURLsHandler::handleLinks(
    const QList<QUrl>& links, ZRPostprocessing postprocessing, const std::optional<QUrl>& destination)
{
    // Only the command line can carry another value; nothing is queued with it.
    if (!isKnownPostprocessing(postprocessing)) {
        ZRLog(QStringLiteral("Refusing intent: unknown postprocessing value %1 (expected 0 to 5)").arg(postprocessing));
        return Code::Failure;
    }
    ZRIntakeEngine& engine = ZRIntakeEngine::shared();
    // The cast relies on the range check above.
    const auto option = static_cast<ZRDownloader::PostProcessingOption>(postprocessing);
    int skipped = 0;
    QList<ZRDownloader*> downloaders;
    // Gets one entry for each link, in the same order, so the loop at the end can use a common
    // index.
    QList<bool> handled;
    for (const QUrl& link : links) {
        bool isHandled = false;
        // Asked before the class lookup, so no downloader is made for a link that is to be
        // skipped.
        if (engine.shouldSkipDownload(link)) {
            ++skipped;
        } else if (const ZRDownloaderClass* downloaderClass = ZRDownloader::downloaderClass(link)) {
            ZRDownloader* downloader = downloaderClass->make(link, ZRDownloadQualities::empty());
            downloader->setPostprocessingOption(option);
            downloader->setCustomDestinationFolderURL(destination);
            downloaders.append(downloader);
            isHandled = true;
        }
        handled.append(isHandled);
    }
    const qsizetype madeCount = downloaders.size();
    engine.addDownloaders(downloaders);
    // With three links, two made and one skipped, 2 + 1 equals 3 and the skipped link is dropped.
    // A fourth link without a class makes the sum fall short, and then both it and the skipped one
    // are passed on.
    if (madeCount + skipped == links.size())
        return Code::Success;

    // Skipped links go to the engine too, which makes its own duplicate decision.
    QList<QUrl> remaining;
    for (qsizetype index = 0; index < links.size(); ++index)
        if (!handled[index])
            remaining.append(links[index]);
    engine.processLinks(remaining, destination, option);
    return Code::InProgress;
}
