#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <optional>

// A rounded, translucent panel that holds one content view. Views inside it may tint it
// instead of drawing a colour of their own.
class ZRGlassEffectView : public QWidget {
    Q_OBJECT
public:
    explicit ZRGlassEffectView(QWidget* parent = nullptr);

    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_contentView; }

    std::optional<QColor> tintColor() const { return m_tintColor; }
    void setTintColor(const std::optional<QColor>& color);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Keeps what the content draws inside the rounded corners.
    void updateContentMask();
    // The panel drawn once per size, tint and scale: an antialiased path fill of a whole row spreads
    // over the raster engine's worker threads, which costs context switches on every repaint.
    const QPixmap& background();

    QPixmap m_background;

    QPointer<QWidget> m_contentView;
    std::optional<QColor> m_tintColor;
    qreal m_cornerRadius = 12;
};
