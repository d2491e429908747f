#pragma once

#include "TrovikCore/guided/UGERequest.h"
#include "TrovikCore/transfer/ZRHTTPProbe.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>

class ZRDownloader;

// What an engine extension may ask of the browser window.
class ZRUserGuidedExtractionInterface {
public:
    virtual ~ZRUserGuidedExtractionInterface() = default;
    // Adds results; may be called from any thread.
    virtual void addDownloaders(const QList<ZRDownloader*>& downloaders) = 0;
    virtual void evaluateJavaScript(const QString& script, std::function<void(const std::optional<QString>&)> completion) = 0;
};

// A site's own knowledge of what its pages load: for loads whose address matches `regex`, it is
// told of the load and what the server said, and may add results of its own.
struct ZRUGEExtension {
    QString name;
    QRegularExpression regex;
    std::function<void(ZRUserGuidedExtractionInterface&, const UGERequest&, const ZRHTTPProbeResult&)> run;

    // Every extension, in the order registered; kept for the life of the process.
    static const QList<ZRUGEExtension>& allExtensions();
    // A name registers once.
    static void registerExtension(const ZRUGEExtension& extension);
};
