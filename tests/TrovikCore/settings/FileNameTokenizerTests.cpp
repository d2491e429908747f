/*
 * Checks the file name format tokenizer in both directions: each token turns into its literal and
 * back, and a format string splits into an ordered list of pieces, each either a token or plain
 * text. The text() and token() helpers build the expected pieces, and PrintTo() makes a mismatch
 * readable in the test output.
 */
#include "TrovikCore/settings/FileNameTokenizer.h"

#include <gtest/gtest.h>

namespace {
using Tokens = FileNameTokenizer::Tokens;
using Piece = FileNameTokenizer::Piece;

Piece text(const char* value) { return { std::nullopt, QString::fromUtf8(value) }; }
Piece token(Tokens value) { return { value, QString() }; }
} // namespace

// Found by argument-dependent lookup, so it lives beside the type.
inline void PrintTo(const FileNameTokenizer::Piece& piece, std::ostream* out)
{
    *out << (piece.token ? FileNameTokenizer::rawValue(*piece.token) : QStringLiteral("text:") + piece.text).toStdString();
}

TEST(FileNameTokenizer, LiteralsInMenuOrder)
{
    QStringList literals;
    for (Tokens case_ : FileNameTokenizer::allCases())
        literals.append(FileNameTokenizer::rawValue(case_));
    // The lists are compared element by element, so a case that is added, renamed or moved fails
    // here.
    EXPECT_EQ(literals, (QStringList { "<__authors__>", "<__download_id__>", "<__duration__>", "<__original_name__>",
                                       "<__playlist_count__>", "<__playlist_info_full__>", "<__playlist_index__>",
                                       "<__playlist_title__>", "<__rendition_resolution__>", "<__show_name__>",
                                       "<__site__>", "<__timestamp__>", "<__title__>", "<__upload_date__>" }));
    for (Tokens case_ : FileNameTokenizer::allCases()) {
        EXPECT_EQ(FileNameTokenizer::token(FileNameTokenizer::rawValue(case_)), case_);
        EXPECT_FALSE(FileNameTokenizer::localizedName(case_).isEmpty());
    }
    // Matching is case-sensitive and needs the surrounding <__ and __>, so neither of these gives
    // a token.
    EXPECT_FALSE(FileNameTokenizer::token(QStringLiteral("<__TITLE__>")).has_value());
    EXPECT_FALSE(FileNameTokenizer::token(QStringLiteral("title")).has_value());
}

TEST(FileNameTokenizer, SplitsFormatsIntoTokensAndText)
{
    // Whatever is not a known token stays text and joins the text next to it:
    // "<__nope__>x<__site__>" gives the one text "<__nope__>x" and then Site. In
    // "<__<__title__>__>" the inner token is still found, with "<__" and "__>" left as text around
    // it.
    const struct {
        const char* format;
        QList<Piece> pieces;
    } cases[] = {
        { "", {} },
        { "plain", { text("plain") } },
        { "<__playlist_info_full__> - <__title__>", { token(Tokens::PlaylistInfoFull), text(" - "), token(Tokens::Title) } },
        { "<__title__><__title__>", { token(Tokens::Title), token(Tokens::Title) } },
        { "<__Title__> <__title__>", { text("<__Title__> "), token(Tokens::Title) } },
        { "<__nope__>x<__site__>", { text("<__nope__>x"), token(Tokens::Site) } },
        { "<__<__title__>__>", { text("<__"), token(Tokens::Title), text("__>") } },
        { "a <__title", { text("a <__title") } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNameTokenizer::pieces(QString::fromUtf8(c.format)), c.pieces) << c.format;
}
