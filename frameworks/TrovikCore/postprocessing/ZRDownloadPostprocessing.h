#pragma once

#include "TrovikCore/settings/ZREngineValues.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

// The step after a download's bytes are in: converts the file with ffmpeg or hands it to the
// user's script or the conversion program. Reports once, with the file's final path.
class ZRDownloadPostprocessing : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString filePath;
        ZRPostprocessingPreference operation = ZRPostprocessingPreference::None;
        bool remuxToMP4 = false;      // a joined stream is made an MP4 even without an operation
        std::optional<QString> vantilePreset;   // none: the setting's preset
        QString title;
        QUrl pageURL;
        QUrl sourceURL;
    };
    struct Result {
        bool succeeded = false;
        QString filePath;             // the file as it now is (the original when it was kept)
        QString errorText;
    };

    explicit ZRDownloadPostprocessing(QObject* parent = nullptr);
    ~ZRDownloadPostprocessing() override;

    // Whether the request asks for any work at all.
    static bool hasWork(const Request& request);
    void start(const Request& request);
    void cancel();

Q_SIGNALS:
    void progress(double fraction);
    void finished(const ZRDownloadPostprocessing::Result& result);

private:
    void convertThenHandOff();
    void handOff(const QString& filePath);
    void runScript(const QString& filePath);
    void runVantile(const QString& filePath);
    void end(const Result& result);

    Request m_request;
    QPointer<QObject> m_job;
    bool m_running = false;
};
