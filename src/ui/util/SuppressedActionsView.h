#pragma once

#include "TrovikCore/history/SuppressedAction.h"

#include <QWidget>
#include <functional>

class QListWidget;
class SuppressedActionsLogManager;

// The "While Away" panel's content: what automated mode left out, one row per entry in the
// log's order, each with its action and a remove button, and "Clear" below. It is drawn again
// whenever the log changes.
class SuppressedActionsView : public QWidget {
    Q_OBJECT
public:
    // What a row's action button does; the standard ones reach the queue, the built-in browser and
    // what the main window's services offer.
    struct RowActions {
        std::function<void(const QUrl&)> download;
        std::function<void(const QUrl&)> logIn;
        std::function<void(const QUrl&)> openInUserGuidedExtraction;
        // The prompts without a link of their own.
        std::function<void()> explainQueueReset;
        std::function<void()> askForRating;
        std::function<void(const QUrl&)> requestSupport;
        static RowActions standard();
    };

    explicit SuppressedActionsView(SuppressedActionsLogManager& manager, RowActions actions = RowActions::standard(),
        QWidget* parent = nullptr);

    // The row's action, as its button does it.
    void act(const SuppressedAction& action) const;
    // Takes out the first entry with the same link and type; none left, nothing happens.
    void remove(const SuppressedAction& action);

private:
    void reload();
    QWidget* makeRow(const SuppressedAction& action);

    SuppressedActionsLogManager& m_manager;
    RowActions m_actions;
    QListWidget* m_list = nullptr;
};
