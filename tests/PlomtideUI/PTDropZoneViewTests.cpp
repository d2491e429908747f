/*
 * Checks the drop view by sending it drag events directly, without a real drag. The base class
 * handles the events and asks its subclass two things: dragOperation() says whether the data is
 * welcome, and processContents() takes it once dropped. The subclass here accepts text and records
 * it. sendDrop() plays an enter followed by a drop, and the last test also covers leaving and
 * painting.
 */
#include "PlomtideUI/PTDropZoneView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {
class TextDropZone : public PTDropZoneView {
public:
    // Grows only when a drop gets as far as processContents(), so its size also shows that refused
    // data did not.
    QStringList received;

protected:
    Qt::DropAction dragOperation(const QMimeData* data) const override
    {
        return data->hasText() ? Qt::CopyAction : Qt::IgnoreAction;
    }
    bool processContents(const QMimeData* data) override
    {
        received << data->text();
        return true;
    }
    QString helpOverlayText() const override { return QStringLiteral("Drop links here"); }
};

bool sendDrop(QWidget& view, const QMimeData& data)
{
    // Copy and move are both offered, so ending with a copy is the view's own choice.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    // Qt delivers no drop to a widget that refused the enter event, so none is sent here either.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}
} // namespace

TEST(PTDropZoneView, HandsAcceptedDropsToTheSubclass)
{
    TextDropZone zone;
    zone.resize(300, 200);
    zone.show();
    EXPECT_TRUE(zone.acceptDrops());
    EXPECT_EQ(zone.mode(), PTDropZoneView::Mode::Empty);

    QMimeData text;
    text.setText(QStringLiteral("https://example.com/video"));
    EXPECT_TRUE(sendDrop(zone, text));
    EXPECT_EQ(zone.received, QStringList { QStringLiteral("https://example.com/video") });

    // Holds no text, so dragOperation() answers IgnoreAction and the drag is refused on entering.
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("png"));
    EXPECT_FALSE(sendDrop(zone, image));
    EXPECT_EQ(zone.received.size(), 1);
}

TEST(PTDropZoneView, TheBaseAcceptsNothing)
{
    // The same kind of data that the subclass takes is refused when nothing is overridden.
    PTDropZoneView zone;
    zone.show();
    QMimeData text;
    text.setText(QStringLiteral("https://example.com/"));
    EXPECT_FALSE(sendDrop(zone, text));
}

TEST(PTDropZoneView, PaintsInEveryModeWhileDragging)
{
    TextDropZone zone;
    zone.resize(300, 200);
    zone.show();
    for (PTDropZoneView::Mode mode : { PTDropZoneView::Mode::Empty, PTDropZoneView::Mode::Compact, PTDropZoneView::Mode::Overlay }) {
        zone.setMode(mode);
        QMimeData text;
        text.setText(QStringLiteral("x"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&zone, &enter);
        EXPECT_TRUE(zone.isDragTargeted());
        // grab() renders the widget at once, so the painting for this mode runs while the drag is
        // still over the view.
        EXPECT_FALSE(zone.grab().isNull());
        // Leaving clears the targeted state, so the next mode starts without it.
        QDragLeaveEvent leave;
        QApplication::sendEvent(&zone, &leave);
        EXPECT_FALSE(zone.isDragTargeted());
    }
}
