/*
 * Shows the progress of an operation in a window-modal dialog and lets the user cancel it. The
 * operation's update signal refreshes the labels and bar through update(), and its finish signal
 * leads to finish(), which closes the dialog. Until then Cancel, Escape and the close box only ask
 * the operation to cancel. m_finished separates the two phases.
 */
#include "ZRCoreUI/ZROperationProgressWindowController.h"

#include "ZRCore/ZRLocalization.h"
#include "ZRCoreUI/ZRProgressableOperation.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ZROperationProgressWindowController* ZROperationProgressWindowController::operationProgressWindowController(
    ZRProgressableOperation* operation, QWidget* window)
{
    return new ZROperationProgressWindowController(operation, window);
}

ZROperationProgressWindowController::ZROperationProgressWindowController(ZRProgressableOperation* operation, QWidget* window)
    : QDialog(window)
    , m_operation(operation)
{
    // The dialog deletes itself once closed, so callers must not delete it or keep a plain pointer
    // to it past that point.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(360);
    m_action = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_steps = new QLabel(this);
    m_steps->setAlignment(Qt::AlignRight);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_action);
    layout->addWidget(m_progress);
    layout->addWidget(m_steps);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &ZROperationProgressWindowController::reject);
    connect(operation, &ZRProgressableOperation::progressableOperationDidUpdateProgress, this, &ZROperationProgressWindowController::update);
    connect(operation, &ZRProgressableOperation::progressableOperationDidFinish, this, &ZROperationProgressWindowController::finish);
    // Fills in the current state, so the dialog is not blank before the first progress signal.
    update();
}

void ZROperationProgressWindowController::beginSheet()
{
    show();
}

void ZROperationProgressWindowController::update()
{
    if (!m_operation)
        return;
    m_action->setText(m_operation->currentActionName());
    const int steps = m_operation->numberOfSteps();
    // No steps yet: a busy bar.
    m_progress->setRange(0, steps);
    // QProgressBar ignores values outside its range, so a step past the end is capped: step 5 of 4
    // sets 4.
    m_progress->setValue(std::min(m_operation->currentStep(), steps));
    m_steps->setText(steps > 0 ? Localized("%1 of %2").arg(m_operation->currentStep()).arg(steps) : QString());
}

// Escape cancels too; the sheet stays until the operation reports its end.
void ZROperationProgressWindowController::reject()
{
    // Once the operation ended, closing hides the sheet for good.
    if (m_finished) {
        // QDialog::closeEvent() calls reject() as well, so the close() in finish() comes through
        // here.
        QDialog::reject();
        return;
    }
    if (m_operation)
        m_operation->cancel();
    // Shows that the request was taken; the dialog itself stays open until finish() runs.
    m_cancel->setEnabled(false);
}

void ZROperationProgressWindowController::closeEvent(QCloseEvent* event)
{
    if (!m_finished) {
        reject();
        // Ignoring the event keeps the window open while the operation winds down.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ZROperationProgressWindowController::finish()
{
    // Must be set before close(); otherwise closeEvent() would treat it as a cancel request and
    // refuse to close.
    m_finished = true;
    // Emitted before close(), so listeners run while the dialog still exists.
    Q_EMIT ended();
    close();
}
