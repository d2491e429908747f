#pragma once

#include "utils/scripting/ZRDownloadURLsIntent.h"

#include <QStringList>

// The intents as a command line, from this launch or a later one:
//   download [--postprocessing N] [--destination DIR] URL…
//   download-text [--postprocessing N] [--destination DIR] TEXT
class ZRIntentCommandLine {
public:
    // False when the first argument is neither verb; then nothing happened. A refused
    // command line (bad value, missing folder) is logged and queues nothing.
    static bool open(const QStringList& arguments, const QString& workingDirectory);

    // Logs the intent and its answer.
    static ZRDownloadURLsIntentResponseCode handleIntent(const ZRDownloadURLsIntent& intent);
    static ZRDownloadURLsInTextIntentResponseCode handleIntent(const ZRDownloadURLsInTextIntent& intent);
};
