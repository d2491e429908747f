#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ZRCoreUI/ZRPopover.h"
#include "ui/guided_extraction/ZRBadgedButton.h"
#include "ui/guided_extraction/ZRUGEImagesViewController.h"
#include "ui/guided_extraction/ZRWebEngineViewProvider.h"

ZRUGEImagesViewController* ZRGuidedExtractionWindowController::imagesViewController() const { return m_imagesPopover; }

void ZRGuidedExtractionWindowController::showImages()
{
    if (m_imagesPopover && m_imagesPopover->isVisible()) {
        m_imagesPopoverWindow->close();
        return;
    }
    if (m_imagesPopoverWindow && m_imagesPopoverWindow->closedJustNow())
        return;
    // Windows such as the progress window of a download leave it open; going back to the browser
    // window or a click in it closes it.
    if (!m_imagesPopoverWindow) {
        m_imagesPopoverWindow = new ZRPopover(window());
        m_imagesPopoverWindow->behavior = ZRPopover::Behavior::SemiTransient;
        connect(m_imagesPopoverWindow, &ZRPopover::willClose, this, [this] {
            if (m_imagesPopover)
                m_imagesPopover->deleteLater();
        });
    }
    // Made afresh from the processor's images each time; dropped when it closes.
    m_imagesPopover = new ZRUGEImagesViewController(m_resourceProcessor->imageItems(), webEngineViewProvider());
    m_imagesPopoverWindow->setContentViewController(m_imagesPopover);
    m_imagesPopoverWindow->show(m_extractedImageItemsToolbarButton, ZRPopover::Edge::Below);
}
