/*
 * Translates between the tokens of a file-name format and their literals, and splits a format into
 * pieces. One table supplies enum value, literal name and display name; the menu order, the
 * literals and the lookup hash are derived from it. pieces() finds candidates by their opening and
 * closing marks and lets token() decide whether each one is real.
 */
#include "TrovikCore/settings/FileNameTokenizer.h"

#include "ZRCore/ZRLocalization.h"

#include <QHash>

namespace {
struct TokenInfo {
    FileNameTokenizer::Tokens token;
    const char* name;
    const char* displayName;
};

using T = FileNameTokenizer::Tokens;
// Rows must stand in the order of the Tokens enum, because info() uses the enum value as index:
// Authors is 0 and reads the first row.
constexpr TokenInfo tokenTable[] = {
    { T::Authors, "authors", "Authors" },
    { T::DownloadID, "download_id", "Download ID" },
    { T::Duration, "duration", "Duration" },
    { T::OriginalName, "original_name", "Original File Name" },
    { T::PlaylistCount, "playlist_count", "Playlist Count" },
    { T::PlaylistInfoFull, "playlist_info_full", "Playlist Information" },
    { T::PlaylistIndex, "playlist_index", "Playlist Index" },
    { T::PlaylistTitle, "playlist_title", "Playlist Title" },
    { T::RenditionResolution, "rendition_resolution", "Resolution" },
    { T::ShowName, "show_name", "Show Name" },
    { T::Site, "site", "Site" },
    { T::Timestamp, "timestamp", "Timestamp" },
    { T::Title, "title", "Title" },
    { T::UploadDate, "upload_date", "Upload Date" },
};

const TokenInfo& info(FileNameTokenizer::Tokens token)
{
    return tokenTable[static_cast<int>(token)];
}

const QString literalOpening = QStringLiteral("<__");
const QString literalClosing = QStringLiteral("__>");
} // namespace

const QList<FileNameTokenizer::Tokens>& FileNameTokenizer::allCases()
{
    static const QList<Tokens> cases = [] {
        QList<Tokens> list;
        for (const TokenInfo& entry : tokenTable)
            list.append(entry.token);
        return list;
    }();
    return cases;
}

QString FileNameTokenizer::rawValue(Tokens token)
{
    return literalOpening + QLatin1String(info(token).name) + literalClosing;
}

std::optional<FileNameTokenizer::Tokens> FileNameTokenizer::token(const QString& rawValue)
{
    // Built on first use from rawValue(), so both directions agree on the literals.
    static const QHash<QString, Tokens> byLiteral = [] {
        QHash<QString, Tokens> map;
        for (const TokenInfo& entry : tokenTable)
            map.insert(FileNameTokenizer::rawValue(entry.token), entry.token);
        return map;
    }();
    const auto found = byLiteral.constFind(rawValue);
    return found == byLiteral.cend() ? std::nullopt : std::optional<Tokens>(*found);
}

QString FileNameTokenizer::localizedName(Tokens token)
{
    return Localized(info(token).displayName);
}

QList<FileNameTokenizer::Piece> FileNameTokenizer::pieces(const QString& format)
{
    QList<Piece> result;
    QString text;
    qsizetype position = 0;
    while (position < format.size()) {
        const qsizetype opening = format.indexOf(literalOpening, position);
        // Searching behind the opening mark keeps the two marks from sharing underscores: in
        // "<__>" no closing mark is found.
        const qsizetype closing = opening < 0 ? -1 : format.indexOf(literalClosing, opening + literalOpening.size());
        if (closing < 0) {
            text += format.mid(position);
            break;
        }
        const qsizetype end = closing + literalClosing.size();
        // In "a<__b<__title__>" the first candidate runs from index 1 to the end and is unknown;
        // the text becomes "a<", and the next round finds the title token at index 5.
        const std::optional<Tokens> found = token(format.mid(opening, end - opening));
        if (!found) {
            // Not a token: keep its "<" as text and look again just after it.
            text += format.mid(position, opening + 1 - position);
            position = opening + 1;
            continue;
        }
        text += format.mid(position, opening - position);
        // Adjacent tokens get no empty piece between them; the exchange empties the text for the
        // next run.
        if (!text.isEmpty())
            result.append({ std::nullopt, std::exchange(text, QString()) });
        result.append({ found, QString() });
        position = end;
    }
    if (!text.isEmpty())
        result.append({ std::nullopt, text });
    return result;
}
