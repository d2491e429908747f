#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace Platform {

// Holding off idle sleep and putting the machine to sleep (logind on Linux).
// A refusal or an absent bus is logged and reported as a value, never fatal.
class PowerManagement {
public:
    virtual ~PowerManagement() = default;

    // Holds off idle sleep while the token lives; nullopt when refused or unavailable.
    virtual std::optional<quint64> inhibit(const QString& name) = 0;
    virtual void release(quint64 token) = 0;
    // Asks for the machine to sleep; false when refused or unavailable.
    virtual bool suspend() = 0;

    // The real implementation unless a test installs another.
    static PowerManagement& shared();
    static void setShared(std::unique_ptr<PowerManagement> implementation);
};

} // namespace Platform
