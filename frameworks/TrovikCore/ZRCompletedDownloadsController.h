#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// One completed download as the history keeps it.
struct ZRCompletedDownloadRecord {
    qint64 id = 0;                 // assigned by the store
    QUrl url;                      // the link the user gave
    QString title;
    QString filePath;              // where the file was stored
    QDateTime dateCompleted;
    qint64 fileSize = -1;          // -1 unknown
    double duration = 0;           // seconds, 0 unknown
    QString format;                // e.g. "MP4"
    QUrl thumbnailURL;
};

// The history of completed downloads in SQLite ($XDG_DATA_HOME/trovik/history.sqlite).
class ZRCompletedDownloadsController : public QObject {
    Q_OBJECT
public:
    static ZRCompletedDownloadsController& shared();
    // A store over another database file; tests use it.
    explicit ZRCompletedDownloadsController(const QString& databasePath, QObject* parent = nullptr);
    ~ZRCompletedDownloadsController() override;

    // Returns the stored record with its id, or nullopt when the store cannot be written.
    std::optional<ZRCompletedDownloadRecord> addRecord(const ZRCompletedDownloadRecord& record);
    bool wasDownloaded(const QUrl& url) const;
    // Newest first.
    QList<ZRCompletedDownloadRecord> records() const;
    bool removeRecords(const QList<qint64>& ids);
    bool removeAllRecords();

Q_SIGNALS:
    void recordsChanged();

private:
    class Private;
    std::unique_ptr<Private> d;
};
