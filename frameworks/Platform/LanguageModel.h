#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace Platform {

// A model that answers a prompt with a value of a given JSON schema. The built-in generator
// answers by default; a local inference server can stand in, and tests script their own.
class LanguageModel {
public:
    enum class UnavailableReason { deviceNotEligible, appleIntelligenceNotEnabled, modelNotReady, other };
    struct Availability {
        bool available = true;
        UnavailableReason reason = UnavailableReason::other;
    };
    struct Error {
        QString description;
        std::optional<QString> failureReason;
        bool operator==(const Error&) const = default;
    };
    // The generated value, or why there is none.
    using Response = std::variant<QJsonObject, Error>;
    using Completion = std::function<void(const Response&)>;

    virtual ~LanguageModel() = default;
    virtual Availability availability() const = 0;
    // Answers once, on the GUI thread, unless `context` is gone by then. A fresh session each
    // call: nothing is kept between calls.
    virtual void respond(const QStringList& instructions, const QJsonObject& schema, const QString& prompt,
        const QObject* context, Completion completion) = 0;

    static LanguageModel& shared();
    // Null puts the built-in generator back.
    static void setShared(std::unique_ptr<LanguageModel> model);
};

} // namespace Platform
