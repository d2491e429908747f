#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// Queues the reading list of a bookmarks property list (XML or binary) that the user picks.
// No browser keeps that file at a fixed place here, so the open panel starts in the home folder.
class ZRReadingListImport {
public:
    enum class Outcome {
        Links,         // web links to offer
        NoLinks,       // a reading list without a web link
        NoReadingList, // a readable file without one
        Unreadable,    // missing, damaged, not a dictionary, or beyond the codec's limits
    };
    struct Reading {
        Outcome outcome = Outcome::Unreadable;
        QList<QUrl> links; // in the list's order
    };

    static Reading read(const QString& path);

    // Asks for the file; nullopt when the user cancels. Tests install their own.
    using FileChooser = std::function<std::optional<QString>(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);
    static std::optional<QString> chooseFileWithOpenPanel(QWidget* parent);

    // The menu action: choose, read, then say what was found and queue the links on OK.
    static void run(QWidget* window);
    static void importFile(const QString& path, QWidget* window);
};
