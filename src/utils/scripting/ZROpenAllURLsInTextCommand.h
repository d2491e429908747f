#pragma once

#include <QList>
#include <QUrl>
#include <QVariantMap>
#include <optional>

// Hands the links found in the "inText" argument to the queue: 1 when there were any, else 0.
class ZROpenAllURLsInTextCommand {
public:
    // Texts are at most this long, like the text files links are read from.
    static constexpr qsizetype maximumTextLength = 16 * 1024 * 1024;

    explicit ZROpenAllURLsInTextCommand(const QVariantMap& arguments) : m_arguments(arguments) {}
    int performDefaultImplementation() const;

    // The text of the arguments, or nullopt (logged) when it is missing or too long.
    std::optional<QString> text() const;
    // The second half of the command, once the links are found: 1 when there were any.
    static int openLinks(const QList<QUrl>& links);

private:
    QVariantMap m_arguments;
};
