#pragma once

#include "ZRCoreUI/ZRDockIconProgress.h"

#include <QImage>
#include <QPainterPath>

// The application icon with its arrow filling up as the queue progresses: shown as the window
// icon and told to the launcher as progress. With `showFlag` the icon also carries a flag.
class ZRTrovikDockProgress : public ZRDockIconProgress {
public:
    static constexpr int imageSize = 256;

    static ZRTrovikDockProgress& trovikDockIconProgress();

    // Shows the flag as the solidarity setting says.
    ZRTrovikDockProgress();
    explicit ZRTrovikDockProgress(const QImage& applicationIcon, bool showFlag);

    bool showFlag = false;

    bool providesCustomIconEvenWithNoProgress() const override { return showFlag; }
    QImage createProgressImage() override;

    // The arrow of the icon in image coordinates (y grows downwards, tip at the bottom).
    static QPainterPath arrowPath();

private:
    const QImage& iconWithArrowCutOut() const;

    QImage m_applicationIcon;
    QImage m_arrowShadow;
    mutable QImage m_cutOutIcon;
};
