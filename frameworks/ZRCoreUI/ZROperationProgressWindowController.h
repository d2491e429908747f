#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class ZRProgressableOperation;

// The sheet over a window while an operation runs: its action name, its progress and Cancel.
// The sheet closes itself when the operation reports that it finished.
class ZROperationProgressWindowController : public QDialog {
    Q_OBJECT
public:
    static ZROperationProgressWindowController* operationProgressWindowController(ZRProgressableOperation* operation, QWidget* window);

    // Shows the sheet window-modal on its window; `ended` follows the operation's end.
    void beginSheet();

    QLabel* actionLabel() const { return m_action; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override;

signals:
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ZROperationProgressWindowController(ZRProgressableOperation* operation, QWidget* window);
    void update();
    void finish();

    QPointer<ZRProgressableOperation> m_operation;
    QLabel* m_action = nullptr;
    QLabel* m_steps = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_finished = false;
};
