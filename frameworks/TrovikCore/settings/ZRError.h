#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Why a download ended without its file. The numbers are stable: the application and the
// saved queue read them by value.
struct ZRError {
    enum class ErrorType : quint8 {
        Unknown = 1,
        HTTPError = 2,             // the server refused with a status that retrying will not change
        NotFound = 3,              // 404 or 410
        UnsupportedLink = 4,       // nothing recognises the link
        ConnectionFailure = 5,
        RetryableFailure = 10,
        DestinationUnavailable = 12,
        Cancelled = 13,
        Interrupted = 14,          // retried like 5 and 13
        NeedsUserGuidedExtraction = 16,
        ProtectedContent = 17,
        NeedsNewerSystem = 18,
    };

    ZRError() = default;
    ZRError(ErrorType type, QString message, std::optional<QString> additionalDebugInformation = std::nullopt)
        : type(type)
        , message(std::move(message))
        , additionalDebugInformation(std::move(additionalDebugInformation))
    {
    }

    ErrorType type = ErrorType::Unknown;
    QString message;
    // False when the message only repeats what the type says; reports then leave it out.
    bool messageBelongsInReport = true;
    // What a support report carries beyond the message, e.g. the server's answer.
    std::optional<QString> additionalDebugInformation;

    // Every type in the order of their numbers.
    static QList<ErrorType> allErrorTypes();
    // The type's name in reports and diagnostics, e.g. "notFound".
    static QString name(ErrorType type);
    // The type as the user reads it.
    static QString localizedDescription(ErrorType type);

    // Retry restarts these without asking.
    bool isRetryable() const;

    QJsonObject toJson() const;
    static std::optional<ZRError> fromJson(const QJsonObject& object);

    friend bool operator==(const ZRError&, const ZRError&) = default;
};
