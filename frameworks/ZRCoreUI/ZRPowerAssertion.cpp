/*
 * Holds an idle-sleep inhibition through a token that is present only while the assertion is
 * active. create() asks for the token first, so a refusal builds no object. stop(), whether called
 * directly, by the timer or by the destructor, releases the token once.
 */
#include "ZRCoreUI/ZRPowerAssertion.h"

#include "Platform/PowerManagement.h"
#include "ZRCore/ZRLog.h"

std::unique_ptr<ZRPowerAssertion> ZRPowerAssertion::create(const QString& name, double timeout)
{
    const std::optional<quint64> token = Platform::PowerManagement::shared().inhibit(name);
    if (!token) {
        ZRLog(QStringLiteral("Could not keep the system awake for %1").arg(name));
        return nullptr;
    }
    return std::unique_ptr<ZRPowerAssertion>(new ZRPowerAssertion(name, *token, timeout));
}

ZRPowerAssertion::ZRPowerAssertion(const QString& name, quint64 token, double timeout)
    : m_name(name)
    , m_token(token)
{
    if (timeout > 0) {
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, &ZRPowerAssertion::stop);
        // Seconds become whole milliseconds, with any fraction cut off: 1.5 gives 1500.
        m_timeout.start(std::chrono::milliseconds(qint64(timeout * 1000.0)));
    }
}

ZRPowerAssertion::~ZRPowerAssertion() { stop(); }

void ZRPowerAssertion::stop()
{
    m_timeout.stop();
    if (!m_token)
        return;
    Platform::PowerManagement::shared().release(*m_token);
    m_token.reset();
}
