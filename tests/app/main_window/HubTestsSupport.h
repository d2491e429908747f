/*
 * Supplies tests with a download they steer by hand, a queue controller with its own save file,
 * and a way to clear stored preferences. A test typically builds the controller, hands it a
 * download and then calls the download's small methods, which forward to the setters of the base
 * class.
 */
#pragma once

#include "TestEnvironment.h"

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/queue/ZRDownloadsController.h"

#include "ZRCore/ZRPreferences.h"

#include <QStringList>
#include <memory>
#include <ostream>

// GoogleTest finds this overload through argument-dependent lookup, so it has to stay in the
// global namespace with QString. Failed comparisons then show the text in quotes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Sound and quiet-time settings as on a fresh installation.
inline void resetHubPreferences()
{
    for (const char* key : { "ZRSuccesfulSoundName", "ZRSoundName", "ZRFailureSoundName", "ZRFailureSound",
             "doNotDisturb", "dndStart", "dndEnd", "playsSoundWhenDone", "ZRQueueSorting", "ZRQueueSortingDirection",
             "ZRDisableGrid", "ZRDisableThumbnails" })
        ZRPreferences::shared().remove(QString::fromLatin1(key));
}

// A download whose state, progress and outcome the test sets by hand.
class HubTestDownloader : public ZRDownloader {
    Q_OBJECT
public:
    explicit HubTestDownloader(const std::optional<QString>& title = QStringLiteral("video"), QObject* parent = nullptr)
        : ZRDownloader(QUrl(QStringLiteral("http://127.0.0.1/video.mp4")), ZRDownloadQualities {}, parent)
    {
        Metadata metadata;
        metadata.title = title;
        setMetadata(metadata);
    }
    QString downloaderClassName() const override { return QStringLiteral("HubTestDownloader"); }

    void putInState(State state) { setState(state); }
    // The fraction is passed on unchecked, so tests can report values outside 0 to 1, such as 1.2
    // or -0.1.
    void report(double fraction) { setProgress(Progress { fraction, {} }, SizeInformation {}); }
    void end(const std::optional<ZRError>& error = std::nullopt) { finish(error); }
    void endWith(ZRError::ErrorType type) { finish(ZRError { type, QStringLiteral("failed") }); }
    void locateFile(const QString& path) { setFileURL(QUrl::fromLocalFile(path)); }
    void recordLive() { ZRVideoQuality live; live.isLive = true; setSelectedQuality(live); }

protected:
    // Starting or pausing moves no data, so progress and outcome come from the test alone.
    void beginTransfer() override {}
    void suspendTransfer() override {}
};

// A queue of its own, saved into the test's temporary data folder.
inline std::unique_ptr<ZRDownloadsController> makeHubTestController()
{
    // One counter serves the whole test program, since the function is inline. The first
    // controller saves to queue-1.json and the next to queue-2.json, so no queue picks up
    // another's downloads.
    static int counter = 0;
    ZRDownloadsController::Dependencies dependencies;
    dependencies.queueFilePath = TestEnvironment::current().dataHome() + QStringLiteral("/queue-%1.json").arg(++counter);
    return std::make_unique<ZRDownloadsController>(dependencies);
}
