/*
 * Turns QtKeychain's asynchronous jobs into blocking calls that write, read and remove secrets.
 * The keyring methods set up a job on their stack and pass it to finish(), which runs a nested
 * event loop until the job ends or the timeout passes. Other events of the calling thread are
 * handled during that wait, so unrelated slots may run before a call returns.
 */
#include "Platform/PasswordKeyring.h"

#include "Platform/SharedInstance.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace Platform {
namespace {
const QString service = QStringLiteral("Trovik");
// A keyring that never answers must not hold the settings window for long.
constexpr int answerTimeoutMilliseconds = 5000;

PasswordKeyring::Result finish(QKeychain::Job& job)
{
    QEventLoop loop;
    // Tells the two ways out of the loop apart, as the timer quits it without setting this.
    bool answered = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        answered = true;
        loop.quit();
    });
    QTimer::singleShot(answerTimeoutMilliseconds, &loop, &QEventLoop::quit);
    // The job lives on the caller's stack, so QtKeychain must not delete it when it finishes.
    job.setAutoDelete(false);
    job.start();
    loop.exec();
    if (!answered)
        return PasswordKeyring::Result::Unavailable;
    switch (job.error()) {
    case QKeychain::NoError: return PasswordKeyring::Result::Done;
    case QKeychain::EntryNotFound: return PasswordKeyring::Result::NotFound;
    default: return PasswordKeyring::Result::Unavailable;
    }
}

class QtKeychainKeyring : public PasswordKeyring {
public:
    Result write(const QString& account, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(service);
        // Without a keyring the job fails instead of storing the secret unencrypted.
        job.setInsecureFallback(false);
        job.setKey(account);
        job.setTextData(secret);
        return finish(job);
    }
    std::pair<Result, QString> read(const QString& account) override
    {
        QKeychain::ReadPasswordJob job(service);
        job.setInsecureFallback(false);
        job.setKey(account);
        const Result result = finish(job);
        return { result, result == Result::Done ? job.textData() : QString() };
    }
    Result remove(const QString& account) override
    {
        QKeychain::DeletePasswordJob job(service);
        job.setInsecureFallback(false);
        job.setKey(account);
        return finish(job);
    }
};

using SharedKeyring = SharedInstance<PasswordKeyring, QtKeychainKeyring>;
} // namespace

PasswordKeyring& PasswordKeyring::shared() { return SharedKeyring::get(); }
void PasswordKeyring::setShared(std::unique_ptr<PasswordKeyring> implementation) { SharedKeyring::set(std::move(implementation)); }

} // namespace Platform
