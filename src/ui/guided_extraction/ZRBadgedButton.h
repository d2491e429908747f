#pragma once

#include <QRect>
#include <QToolButton>

// A toolbar button with a symbol and a red count badge at its right edge; hovering shows its
// title as a tooltip unless the button is hidden (fully transparent).
class ZRBadgedButton : public QToolButton {
    Q_OBJECT
public:
    explicit ZRBadgedButton(const QString& title, const QString& symbolName, QWidget* parent = nullptr);

    int badge() const { return m_badge; }
    void setBadge(int badge);
    QString symbolName() const { return m_symbolName; }
    // A name of the icon theme; one the theme lacks leaves the image as it was.
    void setSymbolName(const QString& name);
    void setAccessibilityTitle(const QString& title);

    // Where the badge sits in `bounds`: a circle up to 9, a rounded bar from 10 on.
    QRect badgeRect(const QRect& bounds) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont badgeFont() const;
    int m_badge = 0;
    QString m_symbolName;
};
