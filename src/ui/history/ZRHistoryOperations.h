#pragma once

#include "ZRCoreUI/ZRProgressableOperation.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

class QThread;
class ZRCompletedDownloadsController;

// The history's export and import: each runs its work on a thread of its own and reports
// its steps on the thread that made it. Destroying an operation cancels it and waits for
// its thread.
class ZRHistoryOperation : public ZRProgressableOperation {
    Q_OBJECT
public:
    ~ZRHistoryOperation() override;
    QUrl url() const { return m_url; }
    virtual void start() = 0;

protected:
    ZRHistoryOperation(const QUrl& url, ZRCompletedDownloadsController& store);
    void runInBackground(std::function<void()> work);
    // From the worker; each runs later on the operation's thread, in the order posted.
    void postOnOwnThread(std::function<void()> work);
    void postProgress(int step, const QString& actionName = QString());
    void postFinish();
    void postFailure(const QString& message, const QString& reason);

    ZRCompletedDownloadsController& m_store;

private:
    const QUrl m_url;
    QThread* m_thread = nullptr;
};

class ZRHistoryExportOperation : public ZRHistoryOperation {
    Q_OBJECT
public:
    // Takes the list of records to write now.
    ZRHistoryExportOperation(const QUrl& url, bool includeImages, ZRCompletedDownloadsController& store);
    int numberOfSteps() const override { return int(m_recordIDs.size()); }
    void start() override;

private:
    void exportRecords();

    const QList<qint64> m_recordIDs;
    const bool m_includeImages;
};

class ZRHistoryImportOperation : public ZRHistoryOperation {
    Q_OBJECT
public:
    ZRHistoryImportOperation(const QUrl& url, ZRCompletedDownloadsController& store);
    int numberOfSteps() const override { return m_elementCount; }
    void start() override;

private:
    void importRecords();

    int m_elementCount = 0;
};
