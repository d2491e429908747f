#pragma once

#include "TrovikCore/history/ZRCompletedDownloadsController.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

// Records for the history window's tests, newest first by the order of `secondsAgo`.
inline ZRCompletedDownloadRecord historyRecord(const QString& title, const QString& url, int secondsAgo)
{
    ZRCompletedDownloadRecord record;
    record.title = title;
    record.url = QUrl(url);
    record.dateCompleted = QDateTime::currentDateTime().addSecs(-secondsAgo);
    return record;
}

// A small picture that differs per seed, as an encoded PNG.
inline QByteArray previewImage(int seed)
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 160, 200));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((seed * 47 + 180) % 360, 200, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(160, 90), 60, 60);
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}
