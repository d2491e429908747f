#pragma once

#include "utils/scripting/ZRDownloadURLsIntent.h"

#include <functional>

// Hands the links of an intent to the queue. Holds no state; one is made for every intent.
// The completion is called at once; the queue's link processing goes on afterwards.
class DownloadURLsHandler {
public:
    void handle(const ZRDownloadURLsIntent& intent, const std::function<void(ZRDownloadURLsIntentResponse)>& completion) const;
    void handle(const ZRDownloadURLsInTextIntent& intent,
        const std::function<void(ZRDownloadURLsInTextIntentResponse)>& completion) const;

private:
    static ZRDownloadURLsIntentResponseCode handleLinks(
        const QList<QUrl>& links, ZRPostprocessing postprocessing, const std::optional<QUrl>& destination);
};
