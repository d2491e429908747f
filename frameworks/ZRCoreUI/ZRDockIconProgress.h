#pragma once

#include <QIcon>
#include <QImage>
#include <optional>

class QPainter;

// The application's icon with the overall progress drawn on it, also told to the launcher
// entry. Subclasses draw their own image and may keep it when there is no progress.
class ZRDockIconProgress {
public:
    // The icon shown without progress is the application's window icon at this moment.
    ZRDockIconProgress();
    virtual ~ZRDockIconProgress() = default;

    // A fraction from 0 to 1 (clamped); nullopt or NaN: none. Setting updates the icon.
    // The bar shows only strictly between 0 and 1: nothing has started, or all is done, otherwise.
    std::optional<double> progressValue() const { return m_progressValue; }
    void setProgressValue(std::optional<double> value);

    void updateDockIcon();
    bool showsProgress() const;

    virtual QImage createProgressImage();
    virtual bool providesCustomIconEvenWithNoProgress() const { return false; }

    QIcon applicationIcon() const { return m_applicationIcon; }
    void setApplicationIcon(const QIcon& icon) { m_applicationIcon = icon; }

    // The launcher's count badge over the icon; nullopt hides it.
    static void setBadgeCount(std::optional<qint64> count);

    static constexpr int imageSize = 128;

protected:
    QImage applicationIconImage() const;
    // A rounded bar along the bottom of an image of the given size.
    static void drawProgressBar(QPainter& painter, const QSize& imageSize, double fraction);

private:
    QIcon m_applicationIcon;
    std::optional<double> m_progressValue;
};
