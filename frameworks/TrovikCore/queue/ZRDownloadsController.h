#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"
#include "TrovikCore/downloader/ZRProcessedURL.h"
#include "ZRCore/ZRApplicationStateProvider.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class ZRCompletedDownloadsController;
class ZRDownloadsControllerDelegate;

// The download queue: owns the downloaders in queue order, starts them as the settings allow,
// turns links into downloaders and keeps the unfinished queue across sessions. Every call is
// made on the GUI thread (addDownloaders may be called from any thread).
class ZRDownloadsController : public QObject {
    Q_OBJECT
public:
    using ProcessedURL = ZRProcessedURL;

    static ZRDownloadsController& shared();
    // Set before restorePreviousSessionOrResetQueue(): start with an empty queue instead.
    static inline bool resetQueueOnLoad = false;

    struct Dependencies {
        QString queueFilePath;                               // where the unfinished queue is kept
        ZRCompletedDownloadsController* history = nullptr;   // default: the shared store
        QNetworkAccessManager* network = nullptr;            // default: the engine's manager
    };
    // A queue of its own; tests make several.
    explicit ZRDownloadsController(const Dependencies& dependencies, QObject* parent = nullptr);
    ~ZRDownloadsController() override;

    // Held weakly; nullptr clears it.
    void setDelegate(ZRDownloadsControllerDelegate* delegate);
    ZRDownloadsControllerDelegate* delegate() const;

    QList<ZRDownloader*> downloaders() const;
    std::optional<qsizetype> index(const ZRDownloader* downloader) const;
    ZRDownloader* downloader(const QString& uuid) const;
    int numberOfDownloaders() const;
    int numberOfWaitingDownloaders() const;    // state 1
    int numberOfRunningDownloaders() const;    // states 3, 4, 5
    int numberOfActiveDownloaders() const;     // states 4, 5
    int numberOfFinishedDownloaders() const;   // state 6, with or without an error
    int numberOfFailedDownloaders() const;     // state 6 with an error
    // The mean of every download's fraction (finished ones count as 1); not clamped.
    double progressValue() const;
    // "3 downloads, 1 running, 2 finished" and, when asked, the combined speed.
    QString downloaderStatistics(bool includeSpeed) const;

    bool isProcessingLinks() const;
    // Returns at once; the new downloads and the failed links come through the delegate.
    void processLinks(const QList<QUrl>& links, const std::optional<QUrl>& customDestination,
        ZRDownloader::PostProcessingOption customPostprocessing);
    // Stops the link processing under way; links not yet recognised are dropped without a report.
    void cancelProcessing();
    // Ends a download that is still being prepared (states 0 and 2).
    void cancelProcessing(ZRDownloader* downloader);

    // Appends in order and takes ownership; a downloader already in the queue is skipped.
    void addDownloaders(const QList<ZRDownloader*>& downloaders);
    // Running ones are stopped first; unfinished ones lose their partial files.
    void removeDownloaders(const QList<ZRDownloader*>& downloaders);

    // Starts waiting downloads up to the concurrency limit and keeps doing so as slots free up.
    void startDownloads();
    // Pauses every running download; waiting ones stay waiting, automatic starts included,
    // until startDownloads() or retryAll().
    void pauseAllDownloaders();
    // Restarts every download that ended with an error.
    void retryAll();

    // What support reports say about the queue as a whole.
    QList<ZRApplicationStateItem> applicationStateItemsDescribingQueues() const;

    // Writes every download that has not finished successfully; false when it cannot be written.
    bool saveUnfinishedDownloads() const;
    // Restores the saved queue, or empties it when resetQueueOnLoad is set.
    void restorePreviousSessionOrResetQueue();

private:
    class Private;
    std::unique_ptr<Private> d;
    friend class ZRDownloadsControllerDelegate;
    void forgetDelegate(ZRDownloadsControllerDelegate* delegate);
};
