/*
 * Ties a checkbox to a password check. A click opens the dialog, the answer goes to authenticate()
 * on a worker thread, and finish() gets the result back in this object's thread: it stores the
 * box's new state and posts the change, or calls revert(). The box stays disabled during the
 * check, so the state finish() reads is the one the user confirmed.
 */
#include "AdultSiteLock.h"

#include "TrovikCore/settings/ZREnginePreferences.h"
#include "ZRCore/ZRLocalization.h"
#include "ZRCore/ZRNotificationCenter.h"
#include "ZRCoreUI/ZRAlertPresenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QtConcurrent>

namespace {
using Authentication = Platform::OwnerAuthentication;

void tell(const QString& message, const QString& informative, QWidget* window)
{
    ZRAlert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.style = ZRAlert::Style::Critical;
    ZRAlertPresenter::shared().present(alert, window, [](const ZRAlertResult&) {});
}
} // namespace

AdultSiteLock::AdultSiteLock(QCheckBox* box, QLabel* note, QObject* parent)
    : QObject(parent)
    , m_box(box)
    , m_note(note)
{
    // clicked, not toggled: setChecked() in load() and revert() must not ask for a password.
    connect(box, &QCheckBox::clicked, this, &AdultSiteLock::toggle);
    connect(&m_check, &QFutureWatcher<Authentication::Result>::finished, this, [this] { finish(m_check.result()); });
}

void AdultSiteLock::load()
{
    m_box->setChecked(ZREnginePreferences::disableAdultSites.get());
    QString reason;
    const bool available = Authentication::shared().canAuthenticate(&reason);
    // load() may run during a check and must not enable the box then.
    m_box->setEnabled(available && !isChecking());
    m_note->setText(available ? QString() : Localized("Cannot be changed here: %1").arg(reason));
    m_note->setVisible(!available);
}

void AdultSiteLock::toggle()
{
    // The box already shows the new state while the password is asked for.
    ZRAlert alert;
    alert.messageText = Localized("Trovik wants to toggle adult sites.");
    alert.informativeText = Localized("Enter your password to allow this.");
    alert.buttons = { Localized("OK"), Localized("Cancel") };
    alert.accessoryTextField = QString();
    alert.accessoryTextFieldIsSecure = true;
    ZRAlertPresenter::shared().present(alert, m_box->window(), [this](const ZRAlertResult& answer) {
        if (answer.response != ZRAlertFirstButtonReturn)
            return revert();
        m_box->setEnabled(false);
        Authentication* authentication = &Authentication::shared();
        // Runs on a pool thread, so the window keeps responding during the check.
        m_check.setFuture(QtConcurrent::run([authentication, password = answer.textFieldValue] { return authentication->authenticate(password); }));
    });
}

void AdultSiteLock::finish(Authentication::Result result)
{
    // The box may have been destroyed while the check ran; the QPointer is then null.
    if (!m_box)
        return;
    m_box->setEnabled(true);
    switch (result) {
    case Authentication::Result::Authenticated:
        // The lambda captures the box's state as it is now.
        ZRPreferences::shared().perform([on = m_box->checkState() == Qt::Checked] { ZREnginePreferences::disableAdultSites.set(on); });
        ZRNotificationCenter::defaultCenter().post(ZREnginePreferences::parentalControlsOptionsDidChangeNotification);
        return;
    case Authentication::Result::Refused:
        revert();
        tell(Localized("The password is not correct."), Localized("The lock on adult sites was not changed."), m_box->window());
        return;
    case Authentication::Result::Unavailable:
        revert();
        // Comes before tell(), because it puts the current reason into the note, whose text tell()
        // then shows.
        load();
        tell(Localized("Your password could not be checked."), m_note->text(), m_box->window());
        return;
    }
}

void AdultSiteLock::revert() { m_box->setChecked(ZREnginePreferences::disableAdultSites.get()); }
