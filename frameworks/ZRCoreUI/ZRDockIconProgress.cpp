/*
 * Draws a progress bar onto a copy of the application icon and installs the result as the window
 * icon, while sending the same progress to the launcher entry. setProgressValue() normalizes the
 * value and calls updateDockIcon(), which picks between the image from the virtual
 * createProgressImage() and the stored plain icon.
 */
#include "ZRCoreUI/ZRDockIconProgress.h"

#include "Platform/LauncherEntry.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

ZRDockIconProgress::ZRDockIconProgress()
    : m_applicationIcon(QApplication::windowIcon())
{
}

void ZRDockIconProgress::setProgressValue(std::optional<double> value)
{
    // NaN must go before the clamp: its comparisons are all false, so std::clamp would hand it
    // back unchanged.
    if (value && std::isnan(*value))
        value.reset();
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    m_progressValue = value;
    updateDockIcon();
}

bool ZRDockIconProgress::showsProgress() const { return m_progressValue && *m_progressValue > 0.0 && *m_progressValue < 1.0; }

void ZRDockIconProgress::updateDockIcon()
{
    const bool drawsImage = showsProgress() || providesCustomIconEvenWithNoProgress();
    // At 0, at 1 or without a value the stored icon is put back, unless a subclass keeps its own
    // image.
    QApplication::setWindowIcon(drawsImage ? QIcon(QPixmap::fromImage(createProgressImage())) : m_applicationIcon);
    Platform::LauncherEntry::shared().setProgress(m_progressValue.value_or(0.0), showsProgress());
}

QImage ZRDockIconProgress::createProgressImage()
{
    QImage image = applicationIconImage();
    if (showsProgress()) {
        QPainter painter(&image);
        drawProgressBar(painter, image.size(), *m_progressValue);
    }
    return image;
}

void ZRDockIconProgress::setBadgeCount(std::optional<qint64> count)
{
    Platform::LauncherEntry::shared().setCount(count.value_or(0), count.has_value());
}

QImage ZRDockIconProgress::applicationIconImage() const
{
    QImage image(imageSize, imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Paints the stored icon, not the current window icon, which may already carry a bar from an
    // earlier update.
    m_applicationIcon.paint(&painter, image.rect());
    return image;
}

void ZRDockIconProgress::drawProgressBar(QPainter& painter, const QSize& size, double fraction)
{
    // For a 128-pixel image the bar is 16 high and 102.4 wide, starting at x 12.8 and y 100, which
    // leaves 12 pixels below it.
    const qreal height = size.height() / 8.0;
    const QRectF track(size.width() * 0.1, size.height() - height * 1.75, size.width() * 0.8, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, height / 2, height / 2);
    painter.fillPath(trackPath, QColor(0, 0, 0, 170));
    const QRectF inset = track.adjusted(2, 2, -2, -2);
    QPainterPath fillPath;
    // The inset track is 98.4 wide at that size, so a fraction of 0.25 fills 24.6. The clamp
    // matters for subclasses, which can call this with a fraction of their own.
    fillPath.addRoundedRect(QRectF(inset.topLeft(), QSizeF(inset.width() * std::clamp(fraction, 0.0, 1.0), inset.height())),
                            inset.height() / 2, inset.height() / 2);
    painter.fillPath(fillPath, QColor(255, 255, 255, 230));
    painter.restore();
}
