#pragma once

#include <QCoreApplication>
#include <QString>

// Every text shown to the user passes through here, with the English text as its key.
inline QString Localized(const char* englishText, const char* comment = nullptr)
{
    return QCoreApplication::translate("Trovik", englishText, comment);
}

inline QString Localized(const QString& englishText)
{
    return QCoreApplication::translate("Trovik", englishText.toUtf8().constData());
}
