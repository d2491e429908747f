#pragma once

#include "TrovikCore/downloader/ZRDownloader.h"

#include <QString>
#include <optional>

// What a row shows for a download's state: the status line, the bar's value and looks,
// and the start button. Plain values, so every state can be checked without a window.
class ZRDownloadRowStatus {
public:
    // The status text (without the row's own overrides) and the bar value.
    struct Progress {
        QString text;
        double barValue = 0;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    static Progress progress(const ZRDownloader& downloader);

    // The status line: adds "Preparing...", "Queued for preparation...", "Scheduled to start"
    // and "Cancelled." to the text of progress().
    static QString statusText(const ZRDownloader& downloader);

    static bool showsProgressBar(const ZRDownloader& downloader);
    static bool isPreparing(const ZRDownloader& downloader);
    static bool isLiveStream(const ZRDownloader& downloader);
    static bool isRecordingLiveStream(const ZRDownloader& downloader);
    static bool hasErrorType(const ZRDownloader& downloader, ZRError::ErrorType type);
    // A start scheduled for this one download (the delayed-start task named by its identifier).
    static bool hasDelayedStart(const ZRDownloader& downloader);

    struct StartButtonLook {
        QString symbol;
        QString title;
        friend bool operator==(const StartButtonLook&, const StartButtonLook&) = default;
    };
    // None while the download prepares: the spinner stands in for the button.
    static std::optional<StartButtonLook> startButtonLook(const ZRDownloader& downloader);
};
