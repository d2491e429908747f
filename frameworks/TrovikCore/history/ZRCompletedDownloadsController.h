#pragma once

#include <QByteArray>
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
    QUrl url;                      // the link the user gave (the page address)
    QString title;
    QString filePath;              // where the file was stored
    QDateTime dateCompleted;       // the store fills in "now" when invalid
    qint64 fileSize = -1;          // -1 unknown
    double duration = 0;           // seconds, 0 unknown
    QString format;                // e.g. "MP4"
    QUrl thumbnailURL;
    QUrl refererURL;               // the page that led to the link, when known
    int width = 0;                 // pixels, 0 unknown
    int height = 0;
    QByteArray previewImage;       // encoded image data, empty when none
};

// The history of completed downloads in SQLite ($XDG_DATA_HOME/trovik/history.sqlite).
// Usable from any thread: each thread gets its own connection.
class ZRCompletedDownloadsController : public QObject {
    Q_OBJECT
public:
    static ZRCompletedDownloadsController& shared();
    // A store over another database file; tests use it.
    explicit ZRCompletedDownloadsController(const QString& databasePath, QObject* parent = nullptr);
    ~ZRCompletedDownloadsController() override;

    // Returns the stored record with its id, or nullopt when the store cannot be written.
    std::optional<ZRCompletedDownloadRecord> addRecord(const ZRCompletedDownloadRecord& record);
    // All or nothing, in one transaction.
    bool addRecords(const QList<ZRCompletedDownloadRecord>& records);
    bool wasDownloaded(const QUrl& url) const;
    // The newest record that holds `url`, or nullopt. Links are compared without their
    // fragment, and "https://host" equals "https://host/".
    std::optional<ZRCompletedDownloadRecord> findDuplicity(const QUrl& url) const;
    // Newest first.
    QList<ZRCompletedDownloadRecord> records() const;
    // Newest first; a non-empty filter keeps the records whose title or page address contains
    // it, ignoring case and accents.
    QList<qint64> recordIDs(const QString& filter = QString()) const;
    // In no particular order; ids not in the store are left out.
    QList<ZRCompletedDownloadRecord> recordsWithIDs(const QList<qint64>& ids) const;
    bool removeRecords(const QList<qint64>& ids);
    bool removeAllRecords();

    // The form in which links are compared.
    static QString normalizedURLString(const QUrl& url);
    // Case and accents removed, as the search compares texts.
    static QString foldedForSearch(const QString& text);

Q_SIGNALS:
    void recordsChanged();

private:
    class Private;
    std::unique_ptr<Private> d;
};
