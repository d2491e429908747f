#pragma once

#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QList>
#include <QStringList>

// Answers alerts from a queue of scripted results, then with a default response, and records
// every alert it was asked. Sheets complete at once, as if answered straight away.
class ScriptedAlertPresenter : public ZRAlertPresenter {
public:
    struct Asked {
        ZRAlert alert;
        bool asSheet = false;
    };

    // Installs a fresh presenter as the shared one; it stays owned by ZRAlertPresenter.
    static ScriptedAlertPresenter& install();

    // The next alerts answer these, in order.
    void answer(int response, bool suppressionButtonChecked = false, const QString& textFieldValue = {});
    void answer(const ZRAlertResult& result);
    // Once the script is used up: this response, the check box unchanged and the text field's initial text.
    void setDefaultResponse(int response) { m_defaultResponse = response; }

    const QList<Asked>& asked() const { return m_asked; }
    QStringList askedMessages() const;
    const ZRAlert& lastAlert() const { return m_asked.constLast().alert; }
    int pendingAnswers() const { return int(m_script.size()); }

    ZRAlertResult runModal(const ZRAlert& alert) override;
    void present(const ZRAlert& alert, QWidget* window, std::function<void(const ZRAlertResult&)> completion) override;

private:
    ZRAlertResult respond(const ZRAlert& alert, bool asSheet);

    QList<ZRAlertResult> m_script;
    QList<Asked> m_asked;
    int m_defaultResponse = ZRAlertFirstButtonReturn;
};
