/*
 * Supplies the browser identification strings and tells which family a given string belongs to.
 * The two defaults and the presets list are the only sources of known agents, and family()
 * compares a text with them exactly, the defaults first. The Chrome and Firefox presets are built
 * from a template and a version, the others are written out in full. Cleaning a text of control
 * characters is a separate step that family() does not take itself.
 */
#include "ZRCore/ZRUserAgent.h"

namespace {
QString agent(const char* text) { return QString::fromLatin1(text); }

constexpr const char* macChrome = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/%1 Safari/537.36";
// The one arg() call fills both markers, because it replaces every occurrence of the
// lowest-numbered one; the two versions therefore agree.
constexpr const char* macFirefox = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.15; rv:%1) Gecko/20100101 Firefox/%1";

QString chrome(const char* version) { return QString::fromLatin1(macChrome).arg(QLatin1String(version)); }
QString firefox(const char* version) { return QString::fromLatin1(macFirefox).arg(QLatin1String(version)); }
} // namespace

// The version of the browser engine underneath, so pages send nothing it cannot run.
ZRUserAgent ZRUserAgent::defaultAgent()
{
    return { agent("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.0.0 Safari/537.36") };
}

ZRUserAgent ZRUserAgent::defaultMobile()
{
    // Names the same Chrome version as defaultAgent(). family() knows both defaults by their exact
    // text, so after a change here the former string counts as Other.
    return { agent("Mozilla/5.0 (Linux; Android 12; Pixel 6) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.0.0 Mobile Safari/537.36") };
}

const QList<ZRUserAgent::Preset>& ZRUserAgent::presets()
{
    // Built on the first call and kept for the rest of the process, so the returned reference
    // stays valid. The Chrome and Firefox entries are marked Other, which makes family() treat
    // them like an agent the user typed.
    static const QList<Preset> all = {
        { "Chrome 56", chrome("56.0.2924.87"), Family::Other },
        { "Chrome 69", chrome("69.0.3497.100"), Family::Other },
        { "Chrome 79", chrome("79.0.3945.130"), Family::Other },
        { "Chrome 89", chrome("89.0.4389.114"), Family::Other },
        { "Chrome 113", chrome("113.0.0.0"), Family::Other },
        { "Chrome 140", chrome("140.0.0.0"), Family::Other },
        { "Firefox 54", firefox("54.0"), Family::Other },
        { "Firefox 62", firefox("62.0"), Family::Other },
        { "Firefox 109", firefox("109.0"), Family::Other },
        { "Firefox 143", firefox("143.0"), Family::Other },
        { "Safari 10 (macOS)", agent("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_12_6) AppleWebKit/603.3.8 (KHTML, like Gecko) Version/10.1.2 Safari/603.3.8"), Family::Desktop },
        { "Safari 12 (macOS)", agent("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_14_6) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/12.1.2 Safari/605.1.15"), Family::Desktop },
        { "Safari 14 (macOS)", agent("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.1.2 Safari/605.1.15"), Family::Desktop },
        { "Safari 16 (macOS)", agent("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Safari/605.1.15"), Family::Desktop },
        { "Safari 26 (macOS)", agent("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 Safari/605.1.15"), Family::Desktop },
        { "Safari 8 (iOS)", agent("Mozilla/5.0 (iPhone; CPU iPhone OS 8_4 like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) Version/8.0 Mobile/12H143 Safari/600.1.4"), Family::Mobile },
        { "Safari 11 (iOS)", agent("Mozilla/5.0 (iPhone; CPU iPhone OS 11_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/11.0 Mobile/15E148 Safari/604.1"), Family::Mobile },
        { "Safari 14 (iOS)", agent("Mozilla/5.0 (iPhone; CPU iPhone OS 14_8 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/14.1.2 Mobile/15E148 Safari/604.1"), Family::Mobile },
        { "Safari 16 (iOS)", agent("Mozilla/5.0 (iPhone; CPU iPhone OS 16_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Mobile/15E148 Safari/604.1"), Family::Mobile },
        { "Safari 26 (iOS)", agent("Mozilla/5.0 (iPhone; CPU iPhone OS 18_6 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 Mobile/15E148 Safari/604.1"), Family::Mobile },
    };
    return all;
}

// A single differing character, even a trailing space, makes a known agent Other; an empty text is
// Other too.
ZRUserAgent::Family ZRUserAgent::family(const QString& agent)
{
    if (agent == defaultAgent().string)
        return Family::Desktop;
    if (agent == defaultMobile().string)
        return Family::Mobile;
    for (const Preset& preset : presets())
        if (preset.agent == agent)
            return preset.family;
    return Family::Other;
}

QString ZRUserAgent::withoutControlCharacters(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    // Drops the characters instead of replacing them, so "a", tab, "b" becomes "ab". The Unicode
    // line and paragraph separators have categories of their own and need their own tests.
    // Surrogates fall in none of the three, so characters beyond the first 65536 survive this walk
    // by halves.
    for (const QChar character : text)
        if (character.category() != QChar::Other_Control && character.category() != QChar::Separator_Line
            && character.category() != QChar::Separator_Paragraph)
            cleaned.append(character);
    return cleaned;
}
