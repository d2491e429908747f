#include "TrovikCore/settings/ZRError.h"

bool ZRError::isRetryable() const
{
    return type == ErrorType::ConnectionFailure || type == ErrorType::Cancelled || type == ErrorType::Interrupted
        || type == ErrorType::RetryableFailure;
}

QJsonObject ZRError::toJson() const
{
    return { { QStringLiteral("type"), int(type) }, { QStringLiteral("message"), message } };
}

std::optional<ZRError> ZRError::fromJson(const QJsonObject& object)
{
    const int type = object.value(QStringLiteral("type")).toInt(-1);
    if (type < 0 || type > 255)
        return std::nullopt;
    return ZRError { static_cast<ErrorType>(type), object.value(QStringLiteral("message")).toString() };
}
