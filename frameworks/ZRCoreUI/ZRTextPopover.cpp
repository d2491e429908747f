/*
 * Builds a popup frame holding a word-wrapped label and, on request, a row of flat buttons below
 * it, all in one vertical layout. The constructor only stores the anchor, rectangle and edge. The
 * position is worked out in the show event, from the size the content has by then, so a row added
 * later is not counted.
 */
#include "ZRCoreUI/ZRTextPopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int textWidth = 320;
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
    // Plain text keeps markup in the text from being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(textWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 12, 14, 12);
    m_layout->addWidget(label);
}

QString ZRTextPopover::text() const { return findChild<QLabel*>(QStringLiteral("text"))->text(); }

void ZRTextPopover::setActions(const QList<Action>& actions)
{
    // Deleting the row also deletes its buttons and takes it out of the layout, so a new call
    // replaces the earlier actions.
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
        // close() only schedules the deletion, so this lambda still exists when the handler runs.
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
    const QScreen* screen = m_anchor->screen();
    move(ZRPopover::frameBeside(target, frameSize(), m_edge, screen ? screen->availableGeometry() : QRect()).topLeft());
}
