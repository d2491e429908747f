#pragma once

#include <QImage>
#include <QLocale>
#include <QPainterPath>
#include <optional>

// The application icon with its arrow filling up as the queue progresses: shown as the window
// icon and told to the launcher as progress. With `showFlag` the icon also carries a flag.
class ZRTrovikDockProgress {
public:
    static constexpr int imageSize = 256;

    static ZRTrovikDockProgress& trovikDockIconProgress();

    // Reads "ZRShowSolidarityWithUkraine", defaulting to whether the locale is Russian.
    ZRTrovikDockProgress();
    explicit ZRTrovikDockProgress(const QImage& applicationIcon, bool showFlag);

    bool showFlag = false;

    double progressValue() const { return m_progressValue; }
    // Not clamped here; the image shows a bar only strictly between 0 and 1.
    void setProgressValue(double value);
    bool providesCustomIconEvenWithNoProgress() const { return showFlag; }

    // The count badge over the launcher icon; none hides it.
    void setBadgeCount(std::optional<qint64> count);

    // Redraws the window icon and tells the launcher.
    void updateDockIcon();
    QImage createProgressImage() const;

    static bool isRussian(const QLocale& locale);
    // The arrow of the icon in image coordinates (y grows downwards, tip at the bottom).
    static QPainterPath arrowPath();

private:
    const QImage& iconWithArrowCutOut() const;

    QImage m_applicationIcon;
    QImage m_arrowShadow;
    mutable QImage m_cutOutIcon;
    double m_progressValue = 0;
};
