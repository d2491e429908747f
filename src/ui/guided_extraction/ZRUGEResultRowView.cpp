#include "ui/guided_extraction/ZRUGEResultRowView.h"

#include "ui/guided_extraction/ZRUGEDownloadActionsCellView.h"
#include "ui/guided_extraction/ZRUGEDownloadInfoCellView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

ZRUGEResultRowView::ZRUGEResultRowView(const std::shared_ptr<UGEDownloaderItem>& item, ActionsForEdge actionsForEdge, QWidget* parent)
    : QWidget(parent)
    , m_info(new ZRUGEDownloadInfoCellView(this))
    , m_actions(new ZRUGEDownloadActionsCellView(this))
    , m_actionsForEdge(std::move(actionsForEdge))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_info->setObjectValue(item);
    m_actions->setObjectValue(item);
    layout->addWidget(m_info, 1);
    layout->addWidget(m_actions);
}

void ZRUGEResultRowView::revealActions(ZRUGERowEdge edge)
{
    concealActions();
    const QList<ZRUGERowAction> actions = m_actionsForEdge ? m_actionsForEdge(edge) : QList<ZRUGERowAction>();
    if (actions.isEmpty())
        return;
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // Trailing actions take the place of the row's own buttons, as they cover the same end.
    if (edge == ZRUGERowEdge::Trailing)
        m_actions->hide();
    int position = edge == ZRUGERowEdge::Leading ? 0 : layout->count();
    for (const ZRUGERowAction& action : actions) {
        auto* button = new QPushButton(action.title, this);
        button->setAccessibleName(action.title);
        button->setAutoDefault(true);
        if (action.isDestructive)
            button->setStyleSheet(QStringLiteral("QPushButton { background: #c62828; color: white; border: none; border-radius: 4px; padding: 6px 12px; }"
                                                 "QPushButton:focus { background: #a31f1f; }"));
        connect(button, &QPushButton::clicked, this, [this, handler = action.handler] {
            concealActions();
            // The handler may take this row out of its list.
            if (handler)
                handler();
        });
        layout->insertWidget(position++, button);
        m_actionButtons.append(button);
    }
    m_revealedEdge = edge;
    m_actionButtons.first()->setFocus();
    Q_EMIT actionsRevealed();
}

void ZRUGEResultRowView::concealActions()
{
    if (m_actionButtons.isEmpty())
        return;
    for (QPushButton* button : std::as_const(m_actionButtons)) {
        button->hide();
        // Deleted later, as one of them may be the button being clicked.
        button->deleteLater();
    }
    m_actionButtons.clear();
    m_actions->show();
}

bool ZRUGEResultRowView::swipe(int dx)
{
    if (qAbs(dx) < swipeDistance)
        return false;
    const bool towardsStart = isRightToLeft() ? dx > 0 : dx < 0;
    const ZRUGERowEdge uncovered = towardsStart ? ZRUGERowEdge::Trailing : ZRUGERowEdge::Leading;
    // Swiping back puts shown actions away; further travel the same way changes nothing.
    if (m_actionButtons.isEmpty())
        revealActions(uncovered);
    else if (uncovered != m_revealedEdge)
        concealActions();
    return true;
}

void ZRUGEResultRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPosition = event->position().toPoint();
    m_swipeHandled = false;
    event->accept();
}

void ZRUGEResultRowView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressPosition || m_swipeHandled || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    const QPoint travel = event->position().toPoint() - *m_pressPosition;
    // Mostly sideways, so scrolling the list up or down is no swipe.
    if (qAbs(travel.x()) > 2 * qAbs(travel.y()))
        m_swipeHandled = swipe(travel.x());
    event->accept();
}

void ZRUGEResultRowView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressPosition)
        return QWidget::mouseReleaseEvent(event);
    // A plain click on the row puts shown actions away.
    if (!m_swipeHandled)
        concealActions();
    m_pressPosition.reset();
    event->accept();
}

void ZRUGEResultRowView::wheelEvent(QWheelEvent* event)
{
    // Touchpads scroll in pixels, tilting wheels in eighths of a degree (120 a step).
    const QPoint delta = !event->pixelDelta().isNull() ? event->pixelDelta() : event->angleDelta() / 3;
    if (qAbs(delta.x()) <= qAbs(delta.y())) {
        // Sideways drift while scrolling the list up or down adds up to no swipe.
        m_wheelTravel = 0;
        return QWidget::wheelEvent(event);
    }
    if (event->phase() == Qt::ScrollBegin)
        m_wheelTravel = 0;
    // Positive values move the content to the right, as in a horizontal scroll.
    m_wheelTravel += delta.x();
    if (swipe(m_wheelTravel))
        m_wheelTravel = 0;
    event->accept();
}

void ZRUGEResultRowView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_actionButtons.isEmpty()) {
        concealActions();
        event->accept();
        return;
    }
    // From the keyboard, Delete on one of the row's buttons does what the swipe does: it shows
    // the trailing actions, and Return or Space chooses the focused one.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && m_actionButtons.isEmpty() && event->modifiers() == Qt::NoModifier) {
        revealActions(ZRUGERowEdge::Trailing);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
