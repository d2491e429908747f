/*
 * A destroyed delegate makes each surviving controller that holds it drop its pointer to it.
 */
#include "TrovikCore/queue/ZRDownloadsControllerDelegate.h"

#include "TrovikCore/queue/ZRDownloadsController.h"

ZRDownloadsControllerDelegate::~ZRDownloadsControllerDelegate()
{
    for (const QPointer<ZRDownloadsController>& controller : std::as_const(m_heldBy))
        if (controller)
            controller->forgetDelegate(this);
}
