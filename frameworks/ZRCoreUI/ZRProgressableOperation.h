#pragma once

#include <QObject>
#include <QString>
#include <atomic>

// A stepped operation that a progress sheet can follow and cancel. Its state is read and
// its signals are emitted on the thread it lives on; cancel() may be read from any thread.
class ZRProgressableOperation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString currentActionName() const { return m_currentActionName; }
    int currentStep() const { return m_currentStep; }
    virtual int numberOfSteps() const = 0;

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

signals:
    void progressableOperationDidFinish();
    void progressableOperationDidUpdateProgress();

protected:
    void setCurrentActionName(const QString& name) { m_currentActionName = name; }
    void setCurrentStep(int step) { m_currentStep = step; }

private:
    QString m_currentActionName;
    int m_currentStep = 0;
    std::atomic_bool m_cancelled { false };
};
