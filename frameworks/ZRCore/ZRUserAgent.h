#pragma once

#include <QList>
#include <QString>

// A browser identification that requests send. Two agents are equal when their strings are.
struct ZRUserAgent {
    enum class Family { Desktop, Mobile, Other };

    QString string;

    // What the built-in browser sends unless told otherwise, and its mobile counterpart.
    static ZRUserAgent defaultAgent();
    static ZRUserAgent defaultMobile();

    struct Preset {
        const char* title;   // shown as written, not translated
        QString agent;
        Family family;       // the Safari presets stand for the two defaults
    };
    // In the order the presets menu offers them.
    static const QList<Preset>& presets();

    // Desktop: the default or a macOS Safari preset; Mobile: the default mobile agent or an iOS
    // Safari preset; anything else is a custom agent.
    static Family family(const QString& agent);

    // The text without control characters: a line break in a header value would start a new one.
    static QString withoutControlCharacters(const QString& text);

    friend bool operator==(const ZRUserAgent&, const ZRUserAgent&) = default;
};
