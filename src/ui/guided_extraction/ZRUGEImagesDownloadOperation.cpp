/*
 * Downloads a list of images one after another, with at most one operation registered in s_shared
 * at a time. Each transfer's completion records the result, advances the step and calls _download
 * again, until the list is used up or the operation is cancelled. finish() then takes the
 * successes out of the open window, tells the listeners, reports the outcome and schedules the
 * object's deletion, so it must not be used afterwards.
 */
#include "ui/guided_extraction/ZRUGEImagesDownloadOperation.h"

#include "TrovikCore/guided/UGEImageTransfer.h"
#include "TrovikCore/guided/UGEResourceProcessor.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlertPresenter.h"
#include "ZRCoreUI/ZRSystemNotificationCenter.h"
#include "ui/guided_extraction/ZRGuidedExtractionWindowController.h"

#include <QUuid>

ZRUGEImagesDownloadOperation* ZRUGEImagesDownloadOperation::make(const QList<Item>& items)
{
    // While an operation is registered the caller gets null, and the new items are not taken over.
    if (s_shared)
        return nullptr;
    s_shared = new ZRUGEImagesDownloadOperation(items);
    return s_shared;
}

ZRUGEImagesDownloadOperation::ZRUGEImagesDownloadOperation(const QList<Item>& items)
    : m_items(items)
{
    setCurrentActionName(Localized("Downloading..."));
}

ZRUGEImagesDownloadOperation::~ZRUGEImagesDownloadOperation() = default;

void ZRUGEImagesDownloadOperation::appendItems(const QList<Item>& items)
{
    for (const Item& item : items) {
        // Finished items stay in the list, so adding one again has no effect, even if it failed.
        // Appending at the end keeps currentStep valid, and a running operation picks up the
        // additions because _download rereads the size.
        if (!m_items.contains(item))
            m_items.append(item);
    }
}

void ZRUGEImagesDownloadOperation::showDownloadedConfirmation()
{
    ZRSystemNotificationCenter::shared().show(
        ZRSystemNotification::confirmationMessage(Localized("Downloaded"), std::nullopt, QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

void ZRUGEImagesDownloadOperation::_download()
{
    if (currentStep() >= m_items.size() || isCancelled()) {
        finish();
        return;
    }
    ZRLog(QStringLiteral("Downloading %1 / %2.").arg(currentStep() + 1).arg(m_items.size()));
    const Item item = m_items.at(currentStep());
    // Held by the operation: when it is gone, the completion does not run.
    UGEImageTransfer::download(item, false, this, [this, item](const std::optional<QString>& error) {
        const QString name = item->url().toString();
        if (error) {
            ZRLog(QStringLiteral("Error loading %1 - %2").arg(name, *error));
            // A failure is only collected; the remaining images are still tried.
            m_errors.append(*error);
        } else {
            ZRLog(QStringLiteral("Done downloading %1.").arg(name));
            _successfullyDownloadedItems.append(item);
        }
        // The step advances before the signal, so listeners read the new count.
        setCurrentStep(currentStep() + 1);
        Q_EMIT progressableOperationDidUpdateProgress();
        _download();
    });
}

void ZRUGEImagesDownloadOperation::finish()
{
    ZRLog(QStringLiteral("Downloaded all items."));
    // Only a window that is open has the images listed; the accessor would make a new one.
    if (ZRGuidedExtractionWindowController* window = ZRGuidedExtractionWindowController::shared())
        window->resourceProcessor()->removeImageItems(_successfullyDownloadedItems);
    // Cleared before the signal, so a listener can already make the next operation.
    s_shared = nullptr;
    Q_EMIT progressableOperationDidFinish();
    // Null receiver and method drop every connection to the signal, so listeners hear nothing more
    // from this object.
    disconnect(this, &ZRProgressableOperation::progressableOperationDidFinish, nullptr, nullptr);
    disconnect(this, &ZRProgressableOperation::progressableOperationDidUpdateProgress, nullptr, nullptr);
    if (m_errors.isEmpty()) {
        showDownloadedConfirmation();
    } else {
        ZRLog(QStringLiteral("Showing compound error for: ") + m_errors.join(QStringLiteral("; ")));
        ZRAlert alert;
        alert.messageText = Localized("Some images failed to download.");
        // One alert covers all failures, one error per line.
        alert.informativeText = m_errors.join(u'\n');
        ZRAlertPresenter::shared().runModal(alert);
    }
    deleteLater();
}
