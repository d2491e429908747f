#pragma once

#include "PlomtideUI/PTTooltipButton.h"
#include "ZRCoreUI/ZRView.h"

#include <QPointer>
#include <QTimer>
#include <QToolButton>

class ZRDownloadCollectionViewItem;

// The row's root view: opaque, always dark, and the row's hover tracking.
class ZRDownloadCollectionViewItemBackgroundView : public ZRView {
    Q_OBJECT
public:
    explicit ZRDownloadCollectionViewItemBackgroundView(QWidget* parent = nullptr);

    QPointer<ZRDownloadCollectionViewItem> parentController;
    int insideCount() const { return m_insideCount; }

    void setCornerRadius(qreal radius);
    // A view kept at the root's full size behind everything else (the thumbnail).
    void setBackdrop(QWidget* view);
    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();

    QPointer<QWidget> m_backdrop;
    int m_insideCount = 0;
    qreal m_cornerRadius = 5;
};

// The spinner shown in place of the start button while a download prepares.
class ZRDownloadCollectionViewItemProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ZRDownloadCollectionViewItemProgressIndicator(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

// The stop button.
class ZRDownloadCollectionViewItemButton : public PTTooltipButton {
    Q_OBJECT
public:
    explicit ZRDownloadCollectionViewItemButton(QWidget* parent = nullptr);
};

// The quality and postprocessing choices of the hover options: a pull-down whose title is the
// summary of the choice and whose menu holds the choices (with badges, or a submenu of presets).
// Compact on the newer look; a title longer than the button is elided.
class ZRDownloadCollectionViewItemPullDownButton : public QToolButton {
    Q_OBJECT
public:
    explicit ZRDownloadCollectionViewItemPullDownButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
