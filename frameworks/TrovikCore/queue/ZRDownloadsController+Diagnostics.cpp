/*
 * Lists the queue's counts and link-processing state as labelled text for a state report. The
 * running figure follows isRunning(), while the statistics text counts only downloading and
 * postprocessing, so the two may differ.
 */
#include "TrovikCore/queue/ZRDownloadsController.h"

QList<ZRApplicationStateItem> ZRDownloadsController::applicationStateItemsDescribingQueues() const
{
    return {
        { QStringLiteral("Queue"), false, downloaderStatistics(false) },
        { QStringLiteral("Waiting Downloads"), false, QString::number(numberOfWaitingDownloaders()) },
        { QStringLiteral("Running Downloads"), false, QString::number(numberOfRunningDownloaders()) },
        { QStringLiteral("Failed Downloads"), false, QString::number(numberOfFailedDownloaders()) },
        { QStringLiteral("Processing Links"), false, isProcessingLinks() ? QStringLiteral("true") : QStringLiteral("false") },
    };
}
