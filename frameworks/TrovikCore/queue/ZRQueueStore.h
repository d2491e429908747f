#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

class QObject;
class ZRDownloader;

// The saved queue: one JSON file, written whole through ZRAtomicFile. A file that cannot be
// read is moved aside, so it is neither lost nor read again.
class ZRQueueStore {
public:
    explicit ZRQueueStore(const QString& filePath);

    QString filePath() const { return m_filePath; }
    bool save(const QList<ZRDownloader*>& downloaders) const;
    // The downloads in their saved form, as save() writes them.
    static QJsonArray entries(const QList<ZRDownloader*>& downloaders);
    // The saved downloads, made with `parent`; empty when there is no file or it is damaged.
    QList<ZRDownloader*> load(QObject* parent) const;
    void remove() const;

private:
    void moveAside(const QString& reason) const;
    QString m_filePath;
};
