/*
 * Both ways of showing an alert, runModal() and present(), end in respond(), which records the
 * alert and picks the answer without showing anything.
 */
#include "ScriptedAlertPresenter.h"

#include <QWidget>

ScriptedAlertPresenter& ScriptedAlertPresenter::install()
{
    auto presenter = std::make_unique<ScriptedAlertPresenter>();
    ScriptedAlertPresenter& installed = *presenter;
    ZRAlertPresenter::setShared(std::move(presenter));
    return installed;
}

void ScriptedAlertPresenter::answer(int response, bool suppressionButtonChecked, const QString& textFieldValue)
{
    answer(ZRAlertResult { response, suppressionButtonChecked, textFieldValue });
}

void ScriptedAlertPresenter::answer(const ZRAlertResult& result) { m_script.append(result); }

QStringList ScriptedAlertPresenter::askedMessages() const
{
    QStringList messages;
    for (const Asked& asked : m_asked)
        messages.append(asked.alert.messageText);
    return messages;
}

ZRAlertResult ScriptedAlertPresenter::runModal(const ZRAlert& alert) { return respond(alert, false); }

void ScriptedAlertPresenter::present(const ZRAlert& alert, QWidget* window, std::function<void(const ZRAlertResult&)> completion)
{
    // Counts as a sheet only if the top-level window is visible; a null or hidden window records
    // false.
    const bool asSheet = window && window->window()->isVisible();
    // The completion runs before present() returns, so callers see its effects at once.
    const ZRAlertResult result = respond(alert, asSheet);
    if (completion)
        completion(result);
}

ZRAlertResult ScriptedAlertPresenter::respond(const ZRAlert& alert, bool asSheet)
{
    // Recorded before the answer is chosen, so scripted and default answers both leave an entry.
    m_asked.append({ alert, asSheet });
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    return ZRAlertResult { m_defaultResponse, false, alert.accessoryTextField.value_or(QString()) };
}
