#pragma once

#include "TrovikCore/guided/UGEResourceItems.h"

#include <QList>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class ZRUGEDownloadActionsCellView;
class ZRUGEDownloadInfoCellView;

// The side of a row a swipe uncovers: the trailing one (the right in a left-to-right layout)
// when the row moves towards its start.
enum class ZRUGERowEdge { Leading, Trailing };

// An action a swipe over a row reveals at one of its edges.
struct ZRUGERowAction {
    QString title;
    bool isDestructive = false;
    std::function<void()> handler;
};

// One result row: the info cell and the actions cell. Swiping the row sideways (a drag with
// the mouse, or two fingers on a touchpad) reveals the actions its list offers for the edge it
// uncovers; swiping back, Escape or a click elsewhere on the row puts them away again. Delete
// on one of the row's buttons shows the trailing ones from the keyboard.
class ZRUGEResultRowView : public QWidget {
    Q_OBJECT
public:
    using ActionsForEdge = std::function<QList<ZRUGERowAction>(ZRUGERowEdge edge)>;

    ZRUGEResultRowView(const std::shared_ptr<UGEDownloaderItem>& item, ActionsForEdge actionsForEdge, QWidget* parent = nullptr);

    ZRUGEDownloadInfoCellView* infoCell() const { return m_info; }
    ZRUGEDownloadActionsCellView* actionsCell() const { return m_actions; }
    // The buttons of the revealed actions; empty while none are shown.
    QList<QPushButton*> revealedActionButtons() const { return m_actionButtons; }

    // Shows the actions offered for `edge`; none offered shows nothing.
    void revealActions(ZRUGERowEdge edge);
    void concealActions();

    // How far a swipe must travel before it counts.
    static constexpr int swipeDistance = 40;

Q_SIGNALS:
    void actionsRevealed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A swipe that moved the row by `dx` (negative: to the left); false until it is far enough.
    bool swipe(int dx);

    ZRUGEDownloadInfoCellView* m_info;
    ZRUGEDownloadActionsCellView* m_actions;
    ActionsForEdge m_actionsForEdge;
    QList<QPushButton*> m_actionButtons;
    ZRUGERowEdge m_revealedEdge = ZRUGERowEdge::Trailing;
    std::optional<QPoint> m_pressPosition;
    bool m_swipeHandled = false;
    int m_wheelTravel = 0;
};
