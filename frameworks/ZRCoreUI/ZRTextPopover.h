#pragma once

#include "ZRCoreUI/ZRPopover.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <optional>

class QVBoxLayout;

// A small popup beside a widget with a text and, below it, a row of actions.
// Create it with new and show() it: it places itself on show and deletes itself when closed.
class ZRTextPopover : public QFrame {
    Q_OBJECT
public:
    using Edge = ZRPopover::Edge;

    struct Action {
        QString title;
        std::function<void()> handler;
    };

    // rect is in the anchor's coordinates; none means the whole anchor.
    ZRTextPopover(const QString& text, QWidget* anchor, std::optional<QRect> rect = std::nullopt, Edge preferredEdge = Edge::Below);

    // Set before show(). Choosing one closes the popover, then runs its handler.
    void setActions(const QList<Action>& actions);
    QString text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void placeBesideAnchor();

    QWidget* m_anchor;
    std::optional<QRect> m_rect;
    Edge m_edge;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_actionRow = nullptr;
};
