#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The standard intent response codes; these intents answer 3, 4 or 5.
enum class ZRDownloadURLsIntentResponseCode {
    Unspecified = 0,
    Ready = 1,
    ContinueInApp = 2,
    InProgress = 3,
    Success = 4,
    Failure = 5,
    FailureRequiringAppLaunch = 6,
};
using ZRDownloadURLsInTextIntentResponseCode = ZRDownloadURLsIntentResponseCode;

// 0 follows the settings; 1 to 5 are the per-download choices.
using ZRPostprocessing = int;
inline bool isKnownPostprocessing(ZRPostprocessing value) { return value >= 0 && value <= 5; }

// Download these links.
struct ZRDownloadURLsIntent {
    std::optional<QList<QUrl>> urls;
    ZRPostprocessing postprocessing = 0;
    std::optional<QUrl> destination;   // a folder
    QString description() const;
};

// Download the links found in this text.
struct ZRDownloadURLsInTextIntent {
    std::optional<QString> text;
    ZRPostprocessing postprocessing = 0;
    std::optional<QUrl> destination;
    QString description() const;
};

struct ZRDownloadURLsIntentResponse {
    ZRDownloadURLsIntentResponseCode code = ZRDownloadURLsIntentResponseCode::Unspecified;
};
struct ZRDownloadURLsInTextIntentResponse {
    ZRDownloadURLsInTextIntentResponseCode code = ZRDownloadURLsInTextIntentResponseCode::Unspecified;
};
