/*
 * Checks a password against the current user's account through PAM. authenticate() first asks
 * canAuthenticate(), then hands the UTF-8 password to converse() through the conversation's data
 * pointer; PAM calls converse() back while it authenticates. Unavailable means that a precondition
 * failed or PAM did not start, and Refused that a started check did not succeed.
 */
#include "Platform/OwnerAuthentication.h"

#include "Platform/PlatformLog.h"
#include "Platform/SharedInstance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

namespace Platform {

namespace {
using SharedAuthentication = SharedInstance<OwnerAuthentication, PAMOwnerAuthentication>;

// Answers every hidden prompt with the password, and nothing else.
int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    if (count <= 0 || count > PAM_MAX_NUM_MSG)
        return PAM_CONV_ERR;
    // PAM releases the array and the answers with free(), so they must come from calloc and
    // strdup, not new. Zeroed entries leave resp null for messages that get no answer.
    auto* replies = static_cast<pam_response*>(calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    const auto* password = static_cast<const QByteArray*>(data);
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF)
            replies[i].resp = strdup(password->constData());
    }
    *responses = replies;
    return PAM_SUCCESS;
}

QByteArray currentUserName()
{
    const passwd* user = getpwuid(getuid());
    return user && user->pw_name ? QByteArray(user->pw_name) : QByteArray();
}

// One file in any of the folders is enough. Without one, PAM would fall back to its "other"
// service, and its refusal would look like a wrong password.
bool hasServiceFile()
{
    for (const char* folder : { "/etc/pam.d/", "/usr/lib/pam.d/", "/lib/pam.d/" }) {
        if (QFileInfo::exists(QString::fromLatin1(folder) + QString::fromLatin1(PAMOwnerAuthentication::serviceName)))
            return true;
    }
    return false;
}
} // namespace

OwnerAuthentication& OwnerAuthentication::shared() { return SharedAuthentication::get(); }
void OwnerAuthentication::setShared(std::unique_ptr<OwnerAuthentication> implementation)
{
    SharedAuthentication::set(std::move(implementation));
}

bool PAMOwnerAuthentication::canAuthenticate(QString* reason) const
{
    QString why;
    if (currentUserName().isEmpty())
        why = QCoreApplication::translate("Trovik", "the current user has no account name.");
    else if (!hasServiceFile())
        why = QCoreApplication::translate("Trovik", "the PAM service \"trovik\" is not installed.");
    // Written on success as well, where it becomes an empty string and clears what the caller had
    // there.
    if (reason)
        *reason = why;
    return why.isEmpty();
}

OwnerAuthentication::Result PAMOwnerAuthentication::authenticate(const QString& password)
{
    if (!canAuthenticate())
        return Result::Unavailable;
    QByteArray secret = password.toUtf8();
    const QByteArray user = currentUserName();
    pam_conv conversation { &converse, &secret };
    pam_handle_t* handle = nullptr;
    int status = pam_start(serviceName, user.constData(), &conversation, &handle);
    Result result = Result::Unavailable;
    if (status == PAM_SUCCESS) {
        status = pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
        // A correct password is not enough: an expired account, for example, is turned down here.
        if (status == PAM_SUCCESS)
            status = pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
        result = status == PAM_SUCCESS ? Result::Authenticated : Result::Refused;
        if (status != PAM_SUCCESS)
            qCInfo(lcPlatform) << "Owner authentication refused:" << pam_strerror(handle, status);
        pam_end(handle, status);
    } else {
        qCWarning(lcPlatform) << "PAM could not start the service" << serviceName;
    }
    // Must come after the PAM calls, since converse() reads these bytes through the pointer in
    // conversation.
    secret.fill('\0');
    return result;
}

} // namespace Platform
