#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// The row's progress bar. Forward moves are eased by a fill animation, backward moves and
// tiny values are shown at once; an indeterminate look draws moving stripes. On the newer
// look a finished or failed bar is not drawn: the enclosing glass view is tinted instead.
class ZRDownloadProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ZRDownloadProgressView(QWidget* parent = nullptr);

    // The value an unknown total is shown with: drawn at the minimum length.
    static constexpr double unknownTotalValue = -32893893.0;
    static constexpr double minimumBarWidth = 8;

    void setProgress(double value);
    double progressValue() const { return m_progressValue; }
    double animatedProgress() const { return m_animatedProgress; }
    double animationStep() const { return m_animationStep; }
    bool isAnimating() const { return m_animationTimer != nullptr; }

    // The row redisplays the bar and calls _updateTahoe() after changing these two.
    bool isDisplayingCancelledState = false;
    bool isDisplayingErrorState = false;

    bool isIndeterminate() const { return m_isIndeterminate; }
    void setIndeterminate(bool indeterminate);
    qreal indeterminatePhase() const { return m_indeterminatePhase; }
    qreal indeterminateLineWidth() const { return m_indeterminateLineWidth; }
    int indeterminateInterval() const;

    // True while the glass view carries the colour and the bar draws nothing.
    bool doesNotDraw() const { return m_doNotDraw; }
    void _updateTahoe();

    // The colour the bar is filled with now.
    QColor barColor() const;

    static QColor progressColor();
    static QColor doneColor();
    static QColor errorColor();
    static QColor cancelledColor();

public Q_SLOTS:
    // One step of each animation; the timers call them.
    void _animateFill();
    void _animateIndeterminate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF barRect() const;
    void updateIfRedrawn(const QRectF& barBefore, const QColor& colorBefore);
    void startFillAnimation();
    void stopFillAnimation();

    double m_progressValue = 0;
    double m_animatedProgress = 0;
    double m_animationStep = 0.002;
    QPointer<QTimer> m_animationTimer;
    bool m_doNotDraw = false;
    bool m_isIndeterminate = false;
    const qreal m_indeterminateLineWidth;
    qreal m_indeterminatePhase = 0;
    QPointer<QTimer> m_indeterminateTimer;
};
