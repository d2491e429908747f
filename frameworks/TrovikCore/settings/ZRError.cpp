/*
 * Turns download errors into the JSON of the saved queue, fixed names for reports and translated
 * text for the user. The number of the type is what is stored; one without an enumerator stays
 * usable after reading, since name and text both fall back to that number.
 */
#include "TrovikCore/settings/ZRError.h"

#include "ZRCore/ZRLocalization.h"

bool ZRError::isRetryable() const
{
    return type == ErrorType::ConnectionFailure || type == ErrorType::Cancelled || type == ErrorType::Interrupted
        || type == ErrorType::RetryableFailure;
}

QJsonObject ZRError::toJson() const
{
    // `messageBelongsInReport` and `additionalDebugInformation` are not written, so an error read
    // back has their defaults: true and no value.
    return { { QStringLiteral("type"), int(type) }, { QStringLiteral("message"), message } };
}

std::optional<ZRError> ZRError::fromJson(const QJsonObject& object)
{
    // A missing or non-numeric type becomes -1 and is refused below; a missing message reads as an
    // empty string.
    const int type = object.value(QStringLiteral("type")).toInt(-1);
    // The range is that of the enum's `quint8`, so the cast loses nothing. Whether the number has
    // an enumerator is not checked: 200 is accepted, and `name` gives "error200" for it.
    if (type < 0 || type > 255)
        return std::nullopt;
    return ZRError { static_cast<ErrorType>(type), object.value(QStringLiteral("message")).toString() };
}

QList<ZRError::ErrorType> ZRError::allErrorTypes()
{
    // Kept by hand: a new enumerator has to be added here and to both switches below.
    return { ErrorType::Unknown, ErrorType::HTTPError, ErrorType::NotFound, ErrorType::UnsupportedLink,
        ErrorType::ConnectionFailure, ErrorType::RetryableFailure, ErrorType::DestinationUnavailable, ErrorType::Cancelled,
        ErrorType::Interrupted, ErrorType::NeedsUserGuidedExtraction, ErrorType::ProtectedContent, ErrorType::NeedsNewerSystem };
}

QString ZRError::name(ErrorType type)
{
    switch (type) {
    case ErrorType::Unknown: return QStringLiteral("unknown");
    case ErrorType::HTTPError: return QStringLiteral("httpError");
    case ErrorType::NotFound: return QStringLiteral("notFound");
    case ErrorType::UnsupportedLink: return QStringLiteral("unsupportedLink");
    case ErrorType::ConnectionFailure: return QStringLiteral("connectionFailure");
    case ErrorType::RetryableFailure: return QStringLiteral("retryableFailure");
    case ErrorType::DestinationUnavailable: return QStringLiteral("destinationUnavailable");
    case ErrorType::Cancelled: return QStringLiteral("cancelled");
    case ErrorType::Interrupted: return QStringLiteral("interrupted");
    case ErrorType::NeedsUserGuidedExtraction: return QStringLiteral("needsUserGuidedExtraction");
    case ErrorType::ProtectedContent: return QStringLiteral("protectedContent");
    case ErrorType::NeedsNewerSystem: return QStringLiteral("needsNewerSystem");
    }
    // A number read from a saved queue that this build does not know.
    return QStringLiteral("error%1").arg(int(type));
}

QString ZRError::localizedDescription(ErrorType type)
{
    switch (type) {
    case ErrorType::Unknown: return Localized("Unknown error");
    case ErrorType::HTTPError: return Localized("The server refused the download");
    case ErrorType::NotFound: return Localized("Not found");
    case ErrorType::UnsupportedLink: return Localized("Unsupported link");
    case ErrorType::ConnectionFailure: return Localized("Connection failure");
    case ErrorType::RetryableFailure: return Localized("Temporary failure");
    case ErrorType::DestinationUnavailable: return Localized("Destination unavailable");
    case ErrorType::Cancelled: return Localized("Cancelled");
    case ErrorType::Interrupted: return Localized("Interrupted");
    case ErrorType::NeedsUserGuidedExtraction: return Localized("Needs User-Guided Extraction");
    case ErrorType::ProtectedContent: return Localized("DRM-protected content");
    case ErrorType::NeedsNewerSystem: return Localized("Needs a newer system");
    }
    // Reached for a number without an enumerator; the fallback, e.g. "error200", is not
    // translated.
    return name(type);
}
