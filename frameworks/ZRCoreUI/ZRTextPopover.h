#pragma once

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
    // The side of the anchor the popover prefers; the numbers are those callers pass.
    enum class Edge { Left = 0, Below = 1, Right = 2, Above = 3 };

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
