/*
 * Shows alerts in two ways. runModal() blocks until the dialog is answered and returns the result,
 * while present() opens a window-modal dialog, returns at once and hands over the result on
 * finish. Without a visible window present() falls back to runModal(), so the completion then runs
 * before it returns.
 */
#include "ZRCoreUI/ZRWidgetAlertPresenter.h"

#include "ZRCoreUI/ZRAlertDialog.h"

ZRAlertResult ZRWidgetAlertPresenter::runModal(const ZRAlert& alert)
{
    QWidget* mainWindow = ZRAlertPresenter::mainWindow();
    ZRAlertDialog dialog(alert, mainWindow && mainWindow->isVisible() ? mainWindow : nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
    return dialog.alertResult();
}

void ZRWidgetAlertPresenter::present(const ZRAlert& alert, QWidget* window, std::function<void(const ZRAlertResult&)> completion)
{
    QWidget* topLevel = window ? window->window() : nullptr;
    if (!topLevel || !topLevel->isVisible()) {
        const ZRAlertResult result = runModal(alert);
        if (completion)
            completion(result);
        return;
    }
    auto* dialog = new ZRAlertDialog(alert, topLevel);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion = std::move(completion)] {
        const ZRAlertResult result = dialog->alertResult();
        // Deferred, because the dialog is still emitting the signal being handled.
        dialog->deleteLater();
        if (completion)
            completion(result);
    });
    dialog->open();
}
