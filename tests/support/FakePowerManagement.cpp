/*
 * Hands out numbered inhibition tokens, logs their release and counts suspend requests.
 */
#include "FakePowerManagement.h"

std::optional<quint64> FakePowerManagement::inhibit(const QString& name)
{
    if (refuses)
        return std::nullopt;
    // Tokens only rise and the map sorts by them, which gives heldNames() its order.
    const quint64 token = m_nextToken++;
    m_held.insert(token, name);
    return token;
}

void FakePowerManagement::release(quint64 token)
{
    // A second release of the same token adds no name.
    if (m_held.contains(token))
        releasedNames.append(m_held.take(token));
}

bool FakePowerManagement::suspend()
{
    ++suspendCount;
    return !refuses;
}

FakePowerManagement* FakePowerManagement::install()
{
    auto fake = std::make_unique<FakePowerManagement>();
    FakePowerManagement* installed = fake.get();
    Platform::PowerManagement::setShared(std::move(fake));
    return installed;
}
