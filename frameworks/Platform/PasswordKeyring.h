#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace Platform {

// Secrets in the desktop keyring (the Secret Service or KWallet, through QtKeychain).
// Every call waits for the keyring's answer; no keyring answering is a value, never fatal.
class PasswordKeyring {
public:
    enum class Result { Done, NotFound, Unavailable };

    virtual ~PasswordKeyring() = default;

    virtual Result write(const QString& account, const QString& secret) = 0;
    virtual std::pair<Result, QString> read(const QString& account) = 0;
    virtual Result remove(const QString& account) = 0;

    // The real implementation unless a test installs another.
    static PasswordKeyring& shared();
    static void setShared(std::unique_ptr<PasswordKeyring> implementation);
};

} // namespace Platform
