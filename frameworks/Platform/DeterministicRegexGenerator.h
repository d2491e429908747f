#pragma once

#include "Platform/LanguageModel.h"

namespace Platform {

// The built-in model: reads the items after the prompt's colon and writes one pattern that
// matches every item, generalising segment by segment (numbers, fixed-length tokens, words,
// shared prefixes and suffixes). Always available; nothing leaves the machine.
class DeterministicRegexGenerator : public LanguageModel {
public:
    Availability availability() const override { return {}; }
    void respond(const QStringList& instructions, const QJsonObject& schema, const QString& prompt, const QObject* context,
        Completion completion) override;

    // A pattern (to be anchored at the start) matching every item; items are paths or whole links.
    static QString commonRegex(const QStringList& items);
    // The items of a prompt "…: a, b, c".
    static QStringList items(const QString& prompt);
};

} // namespace Platform
