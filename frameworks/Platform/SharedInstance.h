#pragma once

#include <QCoreApplication>
#include <memory>

namespace Platform {

// The storage behind each service's shared()/setShared(): the real implementation
// is made on first use unless a test installed another. Whatever is installed is
// dropped when the application object goes away, before Qt's own globals do.
template <typename Interface, typename RealImplementation>
class SharedInstance {
public:
    static Interface& get()
    {
        auto& current = slot();
        if (!current)
            install(std::make_unique<RealImplementation>());
        return *current;
    }

    static void set(std::unique_ptr<Interface> implementation) { install(std::move(implementation)); }

private:
    static std::unique_ptr<Interface>& slot()
    {
        static std::unique_ptr<Interface> current;
        return current;
    }

    static void install(std::unique_ptr<Interface> implementation)
    {
        static bool cleanupRegistered = false;
        if (!cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine([] { slot().reset(); });
            cleanupRegistered = true;
        }
        slot() = std::move(implementation);
    }
};

} // namespace Platform
