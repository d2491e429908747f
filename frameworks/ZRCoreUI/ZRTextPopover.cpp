#include "ZRCoreUI/ZRTextPopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int textWidth = 320;
constexpr int gap = 4;
} // namespace

ZRTextPopover::ZRTextPopover(const QString& text, QWidget* anchor, std::optional<QRect> rect, Edge preferredEdge)
    : QFrame(anchor, Qt::Popup)
    , m_anchor(anchor)
    , m_rect(rect)
    , m_edge(preferredEdge)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(textWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 12, 14, 12);
    m_layout->addWidget(label);
}

QString ZRTextPopover::text() const { return findChild<QLabel*>(QStringLiteral("text"))->text(); }

void ZRTextPopover::setActions(const QList<Action>& actions)
{
    delete m_actionRow;
    m_actionRow = nullptr;
    if (actions.isEmpty())
        return;
    m_actionRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_actionRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    for (const Action& action : actions) {
        auto* button = new QPushButton(action.title, m_actionRow);
        button->setFlat(true);
        connect(button, &QPushButton::clicked, this, [this, handler = action.handler] {
            close();
            if (handler)
                handler();
        });
        row->addWidget(button);
    }
    m_layout->addWidget(m_actionRow);
}

void ZRTextPopover::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    placeBesideAnchor();
}

void ZRTextPopover::placeBesideAnchor()
{
    if (!m_anchor)
        return;
    adjustSize();
    const QRect local = m_rect.value_or(m_anchor->rect());
    const QRect target(m_anchor->mapToGlobal(local.topLeft()), local.size());
    const QSize size = frameSize();
    const auto placed = [&](Edge edge) {
        switch (edge) {
        case Edge::Left:
            return QRect(QPoint(target.left() - gap - size.width(), target.center().y() - size.height() / 2), size);
        case Edge::Right:
            return QRect(QPoint(target.right() + 1 + gap, target.center().y() - size.height() / 2), size);
        case Edge::Above:
            return QRect(QPoint(target.center().x() - size.width() / 2, target.top() - gap - size.height()), size);
        case Edge::Below:
            break;
        }
        return QRect(QPoint(target.center().x() - size.width() / 2, target.bottom() + 1 + gap), size);
    };
    const auto opposite = [](Edge edge) { return static_cast<Edge>((static_cast<int>(edge) + 2) % 4); };

    QScreen* screen = m_anchor->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect frame = placed(m_edge);
    // The other side when the preferred one runs off the screen.
    if (area.isValid() && !area.contains(frame) && area.contains(placed(opposite(m_edge))))
        frame = placed(opposite(m_edge));
    if (area.isValid()) {
        frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}
