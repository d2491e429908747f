/*
 * Builds a small highlighted label with a localized word, bold and at three quarters of the
 * inherited font size.
 */
#include "BetaBadge.h"

#include "ZRCore/ZRLocalization.h"

BetaBadge::BetaBadge(QWidget* parent)
    : QLabel(Localized("BETA"), parent)
{
    QFont small = font();
    small.setBold(true);
    // 12 points become 9.
    small.setPointSizeF(small.pointSizeF() * 0.75);
    setFont(small);
    // Keeps layouts from stretching the coloured background.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QLabel { color: palette(highlighted-text); background: palette(highlight);"
                                 " border-radius: 4px; padding: 1px 5px; }"));
}
