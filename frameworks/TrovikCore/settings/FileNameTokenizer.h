#pragma once

#include <QList>
#include <QString>
#include <optional>

// The tokens of a file-name format. In the stored format each token stands as its literal
// ("<__title__>"); every other character is literal file-name text.
class FileNameTokenizer {
public:
    enum class Tokens : quint8 {
        Authors,
        DownloadID,
        Duration,
        OriginalName,
        PlaylistCount,
        PlaylistInfoFull,
        PlaylistIndex,
        PlaylistTitle,
        RenditionResolution,
        ShowName,
        Site,
        Timestamp,
        Title,
        UploadDate,
    };

    // One run of a format: a token, or literal text when `token` is empty.
    struct Piece {
        std::optional<Tokens> token;
        QString text;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    // In menu order.
    static const QList<Tokens>& allCases();
    // The literal of the stored format, e.g. "<__title__>".
    static QString rawValue(Tokens token);
    static std::optional<Tokens> token(const QString& rawValue);
    // The text shown on the token's pill and menu item.
    static QString localizedName(Tokens token);
    // Splits a stored format into tokens and literal text; literals are matched exactly and
    // case-sensitively, anything else (also an unknown "<__name__>") stays text.
    static QList<Piece> pieces(const QString& format);
};
