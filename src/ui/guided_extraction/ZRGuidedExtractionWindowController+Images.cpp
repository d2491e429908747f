#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEImagesViewController.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace {
// Closes the popover when the browser window itself is clicked (other windows, such as the
// progress window of a download, leave it open) or on Escape inside it; the button that
// toggles it is left to toggle.
class SemiTransientBehavior : public QObject {
public:
    SemiTransientBehavior(QWidget* popover, QWidget* window, QWidget* toggle)
        : QObject(popover)
        , m_popover(popover)
        , m_window(window)
        , m_toggle(toggle)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::MouseButtonPress && widget->window() == m_window && widget != m_toggle && !m_toggle->isAncestorOf(widget))
            m_popover->close();
        else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && widget->window() == m_popover)
            m_popover->close();
        return false;
    }

private:
    QWidget* m_popover;
    QWidget* m_window;
    QWidget* m_toggle;
};
} // namespace

ZRUGEImagesViewController* ZRGuidedExtractionWindowController::imagesViewController() const { return m_imagesPopover; }

void ZRGuidedExtractionWindowController::showImages()
{
    if (m_imagesPopover && m_imagesPopover->isVisible()) {
        m_imagesPopover->close();
        return;
    }
    // Made afresh from the processor's images each time; dropped when it closes.
    auto* popover = new ZRUGEImagesViewController(m_resourceProcessor->imageItems(), webEngineViewProvider(), window());
    popover->setWindowFlag(Qt::Tool);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    new SemiTransientBehavior(popover, window(), m_extractedImageItemsToolbarButton);
    m_imagesPopover = popover;
    // Below the button, kept on the button's screen.
    QPoint origin = m_extractedImageItemsToolbarButton->mapToGlobal(QPoint(m_extractedImageItemsToolbarButton->width() / 2, m_extractedImageItemsToolbarButton->height()));
    origin.rx() -= popover->width() / 2;
    if (const QScreen* screen = m_extractedImageItemsToolbarButton->screen()) {
        const QRect available = screen->availableGeometry();
        origin.setX(std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() - popover->width())));
    }
    popover->move(origin);
    popover->show();
}
