#pragma once

#include <QFile>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the Chromium-family extension's archive into a working folder of its own and unpacks
// it there, so that the unpacked extension can then be moved into a folder the user chooses.
// Only HTTPS is accepted (plain HTTP on the loopback address, for tests), the archive's name
// must be one file name, and neither the download nor the unpacked files may exceed their limits.
class ChromeExtensionDownload : public QObject {
    Q_OBJECT
public:
    struct InstallationError {
        enum class Kind { externalError, unknown, failedToUnzip, networkError };
        Kind kind = Kind::unknown;
        QString externalDescription; // externalError only

        QString description() const;
        QString failureReason() const;
    };

    static inline const QString archiveFolderName = QStringLiteral("Trovik - manifest v3");
    static inline const QString extensionFolderName = QStringLiteral("Trovik Extension");
    static constexpr qint64 maxArchiveBytes = 32 * 1024 * 1024;

    // `workingFolder` is made on the first download and removed with this object.
    explicit ChromeExtensionDownload(const QString& workingFolder, QObject* parent = nullptr);
    ~ChromeExtensionDownload() override;

    void start(const QUrl& archiveURL);
    // Stops the download or the unpacking and removes what they left; no finished() follows.
    void cancel();
    bool isRunning() const;

    QString workingFolder() const { return m_workingFolder; }
    // Where the unpacked extension waits once finished() reported success.
    QString unpackedExtensionFolder() const;

    // Moves the unpacked extension to `chosenFolder`/"Trovik Extension", replacing what stood
    // there; nothing is written anywhere else in `chosenFolder`. The error's text on failure.
    static std::optional<QString> moveExtension(const QString& unpackedFolder, const QString& chosenFolder);

    static bool isAcceptableArchiveURL(const QUrl& url);

signals:
    void progress(qint64 received, qint64 total);
    void finished(const std::optional<ChromeExtensionDownload::InstallationError>& error);

private:
    void fail(InstallationError error);
    void receive();
    void downloadFinished();
    void unpackFinished();
    void removeLeftovers();

    QString m_workingFolder;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QFile m_archive;
    bool m_tooLarge = false;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QFutureWatcher<std::optional<QString>> m_unpacking;
};
