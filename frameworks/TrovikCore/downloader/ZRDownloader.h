#pragma once

#include "TrovikCore/downloader/ZRDownloaderClass.h"
#include "TrovikCore/downloader/ZRDownloaderMetadata.h"
#include "TrovikCore/media/ZRDownloadQualities.h"
#include "TrovikCore/settings/ZREngineValues.h"
#include "TrovikCore/settings/ZRError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <optional>

class ZRDownloadCompletion;

class ZRDownloaderOwner;

// One entry of the download queue. Subclasses fetch the bytes; this class keeps the state
// machine, so every kind goes through the same states and emits the same signals.
class ZRDownloader : public QObject {
    Q_OBJECT
public:
    // Stable raw values. Paused, Downloading and Postprocessing count as running.
    enum class State : quint8 {
        Preparing = 0,
        WaitingToStart = 1,
        QueuedForPreparation = 2,
        Paused = 3,
        Downloading = 4,
        Postprocessing = 5,
        Finished = 6,   // with or without an error
    };
    // 0 follows the postprocessing preference; 1-5 are the preference's values plus one.
    enum class PostProcessingOption : quint8 {
        AsSetInSettings = 0,
        None = 1,
        MP4 = 2,
        AudioOnly = 3,
        Vantile = 4,
        CustomScript = 5,
    };
    // Manual downloads wait for the user even when the queue starts downloads by itself.
    enum class Priority : quint8 {
        Manual = 0,
        Low = 1,
        Normal = 2,
        High = 3,
    };

    struct Progress {
        double fraction = 0;   // may be negative or above 1 while the total is unknown
        QString text;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    struct SizeInformation {
        qint64 received = 0;
        qint64 total = -1;     // -1 unknown
        QString totalSizeString() const;
    };
    using Metadata = ZRDownloaderMetadata;

    static bool isRunning(State state);
    static QList<PostProcessingOption> allPostProcessingOptions();
    static std::optional<PostProcessingOption> postProcessingOption(int rawValue);
    static QString localizedName(PostProcessingOption option);
    static QList<Priority> allPriorities();
    static QString localizedName(Priority priority);

    // Which kind of downloader handles `url`; null when none does (see ZRDownloaderRegistry).
    static const ZRDownloaderClass* downloaderClass(const QUrl& url);

    ZRDownloader(const QUrl& url, const ZRDownloadQualities& qualities, QObject* parent = nullptr);
    ~ZRDownloader() override;

    virtual QString downloaderClassName() const = 0;
    // What a probe of the link found out; kinds that can use it override this.
    virtual void applyServerHints(const ZRServerHints&) {}

    QString uuid() const { return m_uuid; }
    QUrl url() const { return m_url; }
    std::optional<QUrl> refererURL() const { return m_refererURL; }
    void setRefererURL(const std::optional<QUrl>& referer) { m_refererURL = referer; }

    State state() const { return m_state; }
    bool isRunning() const { return isRunning(m_state); }
    const std::optional<ZRError>& error() const { return m_error; }
    Progress progress() const { return m_progress; }
    SizeInformation sizeInformation() const { return m_sizeInformation; }
    // Bytes per second while downloading, 0 otherwise.
    virtual double currentSpeed() const { return 0; }

    Metadata metadata() const { return m_metadata; }
    void setMetadata(const Metadata& metadata);

    QList<ZRVideoQuality> qualities() const { return m_qualities.videoQualities; }
    QList<ZRSubtitleQuality> subtitleQualities() const { return m_qualities.subtitleQualities; }
    std::optional<ZRVideoQuality> selectedQuality() const { return m_selectedQuality; }
    void setSelectedQuality(const std::optional<ZRVideoQuality>& quality) { m_selectedQuality = quality; }
    std::optional<ZRVideoQuality> qualityForQuickLook() const { return m_selectedQuality; }
    // The one track of the selected-track subtitle mode.
    std::optional<ZRSubtitleQuality> selectedSubtitleQuality() const { return m_selectedSubtitleQuality; }
    void setSelectedSubtitleQuality(const std::optional<ZRSubtitleQuality>& track) { m_selectedSubtitleQuality = track; }
    // The tracks the download will save beside its file, by the subtitle settings.
    QList<ZRSubtitleQuality> subtitlesToDownload() const;

    // Where the file is (or will be once complete); empty until known.
    QUrl fileURL() const { return m_fileURL; }
    bool isFileLocationKnown() const { return !m_fileURL.isEmpty(); }
    // The extension the finished file is expected to have, without the dot.
    virtual QString fileNamePathExtension() const;

    PostProcessingOption postprocessingOption() const { return m_postprocessingOption; }
    void setPostprocessingOption(PostProcessingOption option) { m_postprocessingOption = option; }
    // The conversion program's preset file for this download; none uses the setting's preset.
    std::optional<QString> vantilePreset() const { return m_vantilePreset; }
    void setVantilePreset(const std::optional<QString>& presetPath) { m_vantilePreset = presetPath; }
    // The download's own option, or the setting when it follows the setting.
    ZRPostprocessingPreference effectivePostprocessing() const;
    // Joined streams become an MP4 after downloading even without postprocessing.
    virtual bool remuxesToMP4() const { return false; }
    std::optional<QUrl> customDestinationFolderURL() const { return m_customDestinationFolderURL; }
    void setCustomDestinationFolderURL(const std::optional<QUrl>& folder) { m_customDestinationFolderURL = folder; }
    // The custom destination, else the download folder of the settings.
    QString destinationFolder() const;
    Priority priority() const { return m_priority; }
    void setPriority(Priority priority);
    std::optional<QDateTime> automaticStopDate() const { return m_automaticStopDate; }
    // A running recording takes a new date at once.
    void setAutomaticStopDate(const std::optional<QDateTime>& date);
    // How many connections at most the download may open to its host, as the integration that
    // found it asks; none leaves it to the settings.
    std::optional<int> connectionLimit() const { return m_connectionLimit; }
    void setConnectionLimit(std::optional<int> limit) { m_connectionLimit = limit; }
    // `connections`, held to the download's limit.
    int limitedConnections(int connections) const { return m_connectionLimit ? std::min(connections, *m_connectionLimit) : connections; }

    // Each does nothing in a state where it does not apply.
    void prepare(const std::optional<ZRVideoQuality>& previousSelection = std::nullopt);
    // Waiting → queued for preparation, until its turn comes and prepare() is called.
    void queueForPreparation();
    void start();      // waiting → downloading
    void pause();      // downloading → paused, the partial data kept
    void resume();     // paused → downloading
    void stop();       // running → finished with a cancellation error, the partial data kept
    void restart();    // finished → downloading again, continuing from kept data
    void requeue();    // finished → waiting to start, for the queue to start when a slot is free
    // Ends preparation (states 0 and 2) with a cancellation error.
    void cancelPreparation();
    // Whether the download must find its renditions (prepare()) before it can start.
    virtual bool needsPreparation() const { return false; }
    // Called when the queue lets go of an unfinished download: stops and removes the partial file.
    virtual void discardPartialData();

    // Exports of what the download knows; each reports an error as a value.
    void writeThumbnailJPEG(const QString& filePath, std::function<void(const std::optional<ZRError>&)> completion);
    std::optional<ZRError> writeMetadataJSON(const QString& filePath) const;
    void downloadSubtitlesToFile(const ZRSubtitleQuality& track, const QString& filePath,
        std::function<void(const std::optional<ZRError>&)> completion);

    // Where the bytes go until complete: "<target>.part"; empty until a target is chosen.
    QString partialFilePath() const;

    // Diagnostics for support reports: the state's name ("downloading"), the object as a log
    // prints it ("<HTTPDirectDownloader: uuid>") and what a developer needs to follow a failure.
    static QString stateName(State state);
    QString printedDescription() const;
    virtual QString downloadDebugInfo() const;

    // The saved form; fromJson makes the kind named in it.
    QJsonObject toJson() const;
    static ZRDownloader* fromJson(const QJsonObject& object, QObject* parent = nullptr);

    // The queue that holds the download hears of every change below before the signal goes out;
    // nullptr clears it. One pointer instead of a connection per signal for each queued download.
    void setOwner(ZRDownloaderOwner* owner) { m_owner = owner; }

Q_SIGNALS:
    void stateChanged(ZRDownloader::State state);
    void progressChanged(const ZRDownloader::Progress& progress);
    void metadataChanged(const ZRDownloader::Metadata& metadata);
    void priorityChanged();
    // Entering Downloading from a state that was not running, and reaching Finished.
    void didBegin();
    void didFinish();
    // The page held more than one item: these ownerless downloads join the queue after this one.
    void additionalDownloadersFound(const QList<ZRDownloader*>& downloaders);

protected:
    // Default: picks the selected quality and is ready at once.
    virtual void prepareDownload(const std::optional<ZRVideoQuality>& previousSelection);
    // Starts or continues fetching; reports through finish() or setProgress().
    virtual void beginTransfer() = 0;
    // Stops fetching without reporting; what was fetched stays for a later beginTransfer().
    virtual void suspendTransfer() = 0;
    // Stop asked while downloading: a recording ends with what it has instead of being
    // cancelled. True when the subclass took care of it.
    virtual bool endRecording() { return false; }
    // After setAutomaticStopDate(); a running recording moves its end.
    virtual void automaticStopDateChanged() {}
    virtual void writeJson(QJsonObject&) const {}
    virtual void readJson(const QJsonObject&) {}

    void preparationFinished(const std::optional<ZRError>& error = std::nullopt);
    void setState(State state);
    void setProgress(const Progress& progress, const SizeInformation& size);
    void setFileURL(const QUrl& fileURL) { m_fileURL = fileURL; }
    void setQualities(const ZRDownloadQualities& qualities);
    // Ends the download; no error means the file is complete at fileURL().
    void finish(const std::optional<ZRError>& error = std::nullopt);
    // The page held more than one item: these join the queue after this one.
    void reportAdditionalDownloaders(const QList<ZRDownloader*>& downloaders);
    // The bytes are complete at fileURL(): saves subtitles, postprocesses (state 5), then finishes.
    void transferCompleted();
    // The title files are named after.
    virtual QString displayTitle() const;
    // Picks fileURL() in the destination folder, keeping an earlier one whose partial file is there.
    std::optional<ZRError> chooseTarget();
    void removePartialFile();

private:
    QString sortedFolder(const QString& destination) const;
    void writeCompanionFiles();
    void enterDownloading();
    // Saves the chosen subtitles and postprocesses; with `subtitlesOnly` there is no media file.
    void complete(bool subtitlesOnly);
    // With downloadSubtitlesOnly: the tracks are saved where the media would go; the media is not fetched.
    void saveSubtitlesOnly();
    void restore(const QJsonObject& object);

    ZRDownloaderOwner* m_owner = nullptr;
    QString m_uuid;
    QUrl m_url;
    std::optional<QUrl> m_refererURL;
    State m_state = State::WaitingToStart;
    std::optional<ZRError> m_error;
    Progress m_progress;
    SizeInformation m_sizeInformation;
    Metadata m_metadata;
    ZRDownloadQualities m_qualities;
    std::optional<ZRVideoQuality> m_selectedQuality;
    std::optional<ZRSubtitleQuality> m_selectedSubtitleQuality;
    QPointer<ZRDownloadCompletion> m_completion;
    QUrl m_fileURL;
    PostProcessingOption m_postprocessingOption = PostProcessingOption::AsSetInSettings;
    std::optional<QString> m_vantilePreset;
    std::optional<QUrl> m_customDestinationFolderURL;
    Priority m_priority = Priority::Normal;
    std::optional<QDateTime> m_automaticStopDate;
    std::optional<int> m_connectionLimit;
};

Q_DECLARE_METATYPE(ZRDownloader::Progress)
Q_DECLARE_METATYPE(ZRDownloader::Metadata)

// What the queue holding a download is told, in the order the download's signals follow.
class ZRDownloaderOwner {
public:
    virtual void downloaderStateChanged(ZRDownloader* downloader, ZRDownloader::State state) = 0;
    virtual void downloaderProgressChanged(ZRDownloader* downloader, const ZRDownloader::Progress& progress) = 0;
    virtual void downloaderMetadataChanged(ZRDownloader* downloader, const ZRDownloader::Metadata& metadata) = 0;
    virtual void downloaderPriorityChanged(ZRDownloader* downloader) = 0;
    virtual void downloaderDidBegin(ZRDownloader* downloader) = 0;
    virtual void downloaderDidFinish(ZRDownloader* downloader) = 0;
    virtual void downloaderFoundAdditionalDownloaders(ZRDownloader* downloader, const QList<ZRDownloader*>& found) = 0;

protected:
    ~ZRDownloaderOwner() = default;
};
