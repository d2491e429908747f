#pragma once

#include <QString>
#include <memory>

namespace Platform {

// Confirms that the person at the keyboard owns this account: the current user's own password,
// checked by PAM through the application's service ("trovik"). The password is used for the one
// check and never kept or logged.
class OwnerAuthentication {
public:
    enum class Result { Authenticated, Refused, Unavailable };

    virtual ~OwnerAuthentication() = default;

    // Whether a password can be checked here at all; why not, when it cannot.
    virtual bool canAuthenticate(QString* reason = nullptr) const = 0;
    // Blocks until PAM has answered (a refusal may take a few seconds); safe on any thread.
    virtual Result authenticate(const QString& password) = 0;

    // The PAM implementation unless a test installs another.
    static OwnerAuthentication& shared();
    static void setShared(std::unique_ptr<OwnerAuthentication> implementation);
};

// The PAM implementation, over the service file installed with the application.
class PAMOwnerAuthentication : public OwnerAuthentication {
public:
    static inline const char* serviceName = "trovik";

    bool canAuthenticate(QString* reason = nullptr) const override;
    Result authenticate(const QString& password) override;
};

} // namespace Platform
