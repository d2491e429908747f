#pragma once

#include <QString>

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

    friend bool operator==(const ZRSubtitleFormat&, const ZRSubtitleFormat&) = default;
};
