#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The format of a subtitle track. Kinds 0-6 are stable raw values; Other carries the
// extension the track came with ("vtt").
struct ZRSubtitleFormat {
    enum class Kind : quint8 {
        DFXP = 0,
        SRT = 1,
        TT = 2,
        TTML = 3,
        ASS = 4,
        XML = 5,
        SUB = 6,
        Other = 7,
    };

    Kind kind = Kind::Other;
    QString otherExtension;   // lower case, for Other

    // From a file extension or a MIME type ("vtt", "text/vtt", "application/ttml+xml").
    static ZRSubtitleFormat fromExtensionOrMimeType(const QString& text);
    QString stringValue() const;
    // The extension a file in this format has.
    QString fileExtension() const;
    // The extension a saved track gets: "srt" unless the original format is kept, and then by
    // the one table every saving place uses ("srt" for formats it does not name).
    QString savedFileExtension(bool keepOriginalFormat) const;
    bool isSRT() const { return kind == Kind::SRT; }
    // Whether a track said to be in this format can be saved as it is or converted: the named
    // formats and WebVTT. A track whose extension names nothing known is sniffed first.
    bool hasParser() const;
    // The format the content shows (WebVTT, SRT, TTML, ASS, MicroDVD), whatever the address said.
    static std::optional<ZRSubtitleFormat> detectSubtitlesFormat(const QByteArray& content);

    friend bool operator==(const ZRSubtitleFormat&, const ZRSubtitleFormat&) = default;
};
