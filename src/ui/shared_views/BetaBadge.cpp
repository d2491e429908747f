#include "BetaBadge.h"

#include "ZRCore/ZRLocalization.h"

BetaBadge::BetaBadge(QWidget* parent)
    : QLabel(Localized("BETA"), parent)
{
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 0.8);
    setFont(bold);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A capsule: the corners are half the height of the text plus its padding.
    const int radius = (fontMetrics().height() + 4) / 2;
    setStyleSheet(QStringLiteral("QLabel { color: white; background: palette(highlight); border-radius: %1px; padding: 2px 8px; }").arg(radius));
}
