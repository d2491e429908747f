#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// Draws a format badge: the text in white bold on a small rounded dark label.
class ZRFormatTextAttachmentCell {
public:
    explicit ZRFormatTextAttachmentCell(const QString& string);

    const QString& string() const { return m_string; }
    // The text's size in the badge font, 8 points wider.
    QSizeF cellSize() const;
    void draw(QPainter& painter, const QRectF& cellFrame) const;

    static QFont badgeFont();

private:
    QString m_string;
};
