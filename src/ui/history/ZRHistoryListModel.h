#pragma once

#include "TrovikCore/history/ZRCompletedDownloadsController.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QTimer>

// The history's records for the card grid, newest first. Only the ids of the listed records
// are held; records are read from the store in pages as the view asks for them, so a long
// history costs little until it is scrolled through. Follows the store's changes.
class ZRHistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        DetailsRole = Qt::UserRole + 1, // the card's details line
        ThumbnailRole,                  // QImage, null without a preview image
        HostRole,                       // drawn in place of a missing thumbnail
    };

    explicit ZRHistoryListModel(ZRCompletedDownloadsController& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The record without its preview image data, or nullopt when it has gone.
    std::optional<ZRCompletedDownloadRecord> record(int row) const;
    qint64 recordID(int row) const { return m_ids.value(row, 0); }

    QString filter() const { return m_filter; }
    void setFilter(const QString& text);
    void reload();

    // Thumbnails are kept at most this large.
    static constexpr QSize thumbnailSize { 480, 270 };

private:
    struct Entry {
        ZRCompletedDownloadRecord record;
        QImage thumbnail;
        QString details;
    };
    const Entry* entry(int row) const;

    ZRCompletedDownloadsController& m_store;
    QList<qint64> m_ids;
    QString m_filter;
    mutable QCache<qint64, Entry> m_entries;
    QTimer m_reloadTimer;
};
