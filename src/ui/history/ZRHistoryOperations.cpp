/*
 * Writes the history to an XML file and reads it back, each on a worker thread. start hands the
 * loop to runInBackground; the loop calls the store directly from that thread and polls
 * isCancelled once per record. Progress, alerts and the finish signal are posted back to the
 * thread the operation lives in. Success, failure and cancellation all end in postFinish.
 */
#include "ui/history/ZRHistoryOperations.h"

#include "TrovikCore/history/ZRCompletedDownloadsController.h"
#include "TrovikCore/history/ZRHistoryDocument.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRLog.h"
#include "ZRCoreUI/ZRAlert.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QXmlStreamWriter>

namespace {
// Progress goes out, and the import saves, at every tenth record.
constexpr int reportInterval = 10;
// Records read from the store at a time while exporting.
constexpr int exportBatchSize = 200;
} // namespace

ZRHistoryOperation::ZRHistoryOperation(const QUrl& url, ZRCompletedDownloadsController& store)
    : m_store(store)
    , m_url(url)
{
}

ZRHistoryOperation::~ZRHistoryOperation()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

// Meant for one call per operation: m_thread holds a single thread, and a second call would
// overwrite it.
void ZRHistoryOperation::runInBackground(std::function<void()> work)
{
    m_thread = QThread::create(std::move(work));
    m_thread->start();
}

void ZRHistoryOperation::postOnOwnThread(std::function<void()> work)
{
    // Queued calls run in the order posted once that thread's event loop gets to them, and are
    // dropped if the operation is destroyed first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void ZRHistoryOperation::postProgress(int step, const QString& actionName)
{
    postOnOwnThread([this, step, actionName] {
        setCurrentStep(step);
        // An empty name leaves the current one in place.
        if (!actionName.isEmpty())
            setCurrentActionName(actionName);
        Q_EMIT progressableOperationDidUpdateProgress();
    });
}

void ZRHistoryOperation::postFinish()
{
    postOnOwnThread([this] { Q_EMIT progressableOperationDidFinish(); });
}

void ZRHistoryOperation::postFailure(const QString& message, const QString& reason)
{
    // The strings are captured by copy because the worker's own may be gone when the alert is
    // shown.
    postOnOwnThread([message, reason] {
        ZRAlert alert;
        alert.messageText = message;
        alert.informativeText = reason;
        alert.style = ZRAlert::Style::Critical;
        alert.addOKButton();
        ZRAlertPresenter::shared().runModal(alert);
    });
    postFinish();
}

// The ids are taken here, so records added after construction aren't exported, and the list's
// order is the order in the file.
ZRHistoryExportOperation::ZRHistoryExportOperation(const QUrl& url, bool includeImages, ZRCompletedDownloadsController& store)
    : ZRHistoryOperation(url, store)
    , m_recordIDs(store.recordIDs())
    , m_includeImages(includeImages)
{
    setCurrentActionName(Localized("Exporting..."));
}

void ZRHistoryExportOperation::start()
{
    runInBackground([this] { exportRecords(); });
}

void ZRHistoryExportOperation::exportRecords()
{
    // A cancelled or failed export leaves no file behind and an existing one as it was.
    QSaveFile file(url().toLocalFile());
    if (!file.open(QIODevice::WriteOnly)) {
        postFailure(Localized("The history could not be exported."), file.errorString());
        return;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(ZRHistoryDocument::rootElementName);
    for (qsizetype start = 0; start < m_recordIDs.size(); start += exportBatchSize) {
        const QList<qint64> batch = m_recordIDs.mid(start, exportBatchSize);
        // The records are looked up by id, so the file follows m_recordIDs whatever order the
        // store returns them in.
        QHash<qint64, ZRCompletedDownloadRecord> byID;
        for (ZRCompletedDownloadRecord& record : m_store.recordsWithIDs(batch))
            byID.insert(record.id, std::move(record));
        for (qsizetype offset = 0; offset < batch.size(); ++offset) {
            const qsizetype i = start + offset;
            if (isCancelled()) {
                file.cancelWriting();
                postFinish();
                return;
            }
            // A record removed since the export began is left out.
            if (const auto found = byID.constFind(batch.at(offset)); found != byID.cend())
                ZRHistoryDocument::writeRecord(writer, *found, m_includeImages);
            if (i % reportInterval == 0)
                postProgress(int(i));
        }
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    // The loop reports multiples of ten, so 205 records stop at 200; this brings the step to the
    // full count.
    postProgress(int(m_recordIDs.size()), Localized("Writing file..."));
    // A write error skips commit, and without commit QSaveFile doesn't replace the target.
    if (writer.hasError() || !file.commit())
        postFailure(Localized("The history could not be exported."), file.errorString());
    else
        postFinish();
}

ZRHistoryImportOperation::ZRHistoryImportOperation(const QUrl& url, ZRCompletedDownloadsController& store)
    : ZRHistoryOperation(url, store)
{
    setCurrentActionName(Localized("Reading XML File..."));
}

void ZRHistoryImportOperation::start()
{
    runInBackground([this] { importRecords(); });
}

void ZRHistoryImportOperation::importRecords()
{
    QString error;
    const std::optional<QList<ZRXMLNode>> elements = ZRHistoryDocument::readRecordElements(url().toLocalFile(), &error);
    if (!elements) {
        postFailure(Localized("The file could not be imported."), error);
        return;
    }
    if (elements->isEmpty()) {
        postFailure(Localized("There are no downloads in this XML document."), QString());
        return;
    }
    const int count = int(elements->size());
    // Posted before the first progress, so the total is set by the time listeners hear of it.
    postOnOwnThread([this, count] { m_elementCount = count; });
    postProgress(0, Localized("Importing..."));

    QList<ZRCompletedDownloadRecord> unsaved;
    // Records waiting to be saved are not in the store yet, so the file's own repeats are caught here.
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        // Batches already saved stay in the history; records still in unsaved are dropped.
        if (isCancelled()) {
            postFinish();
            return;
        }
        const ZRXMLNode& element = elements->at(i);
        const QUrl link(elements->at(i).stringValue(ZRHistoryDocument::urlPath).value_or(QString()), QUrl::StrictMode);
        // A missing link becomes an empty URL, and text such as "example.com/a" has no scheme and
        // counts as relative.
        if (link.isEmpty() || !link.isValid() || link.isRelative()) {
            ZRLog(QStringLiteral("No URL in ") + ZRHistoryDocument::xmlText(element) + QStringLiteral("."));
            continue;
        }
        const QString key = ZRCompletedDownloadsController::normalizedURLString(link);
        if (seen.contains(key) || m_store.findDuplicity(link)) {
            ZRLog(QStringLiteral("Skipping ") + link.toString() + QStringLiteral(" as it's already in the history."));
            continue;
        }
        const std::optional<ZRCompletedDownloadRecord> record = ZRHistoryDocument::load(element);
        if (!record) {
            ZRLog(QStringLiteral("Failed to load completed download from ") + ZRHistoryDocument::xmlText(element));
            continue;
        }
        unsaved.append(*record);
        // Marked after a successful load, so a broken element doesn't block a later one with the
        // same link.
        seen.insert(key);
        // Skipped elements don't get this far. If element 10 is a repeat, there is no save at 10
        // and the records after 0 wait at least until 20.
        if (i % reportInterval == 0) {
            postProgress(i);
            // A failed save keeps the records for the next one.
            if (m_store.addRecords(unsaved))
                unsaved.clear();
        }
    }
    // Hands over what came after the last save: with 25 accepted elements, those at 21 to 24.
    m_store.addRecords(unsaved);
    postFinish();
}
