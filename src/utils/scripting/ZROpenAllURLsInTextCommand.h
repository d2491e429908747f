#pragma once

#include <QVariantMap>

// Hands the links found in the "inText" argument to the queue: 1 when there were any, else 0.
class ZROpenAllURLsInTextCommand {
public:
    explicit ZROpenAllURLsInTextCommand(const QVariantMap& arguments) : m_arguments(arguments) {}
    int performDefaultImplementation() const;

private:
    QVariantMap m_arguments;
};
