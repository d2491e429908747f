#pragma once

#include <QHashFunctions>
#include <QUrl>

// One prompt that automated mode left out, kept so the user can act on it later.
struct SuppressedAction {
    enum class ActionType {
        DuplicateDownload = 0,
        Login = 1,
        UnsupportedLink = 2,
        // Prompts that carry no link of their own.
        QueueReset = 3,   // the offer to reset the queue after repeated crashes
        RatingPrompt = 4, // the request for a rating after the tenth download
        SupportHint = 5,  // the hint at the support button after the first failure (the download's link)
    };
    static constexpr int lastActionType = 5;

    static bool needsLink(ActionType type) { return type != ActionType::QueueReset && type != ActionType::RatingPrompt; }

    QUrl url;
    ActionType type = ActionType::UnsupportedLink;

    friend bool operator==(const SuppressedAction&, const SuppressedAction&) = default;
};

inline size_t qHash(const SuppressedAction& action, size_t seed = 0)
{
    return qHashMulti(seed, action.url, int(action.type));
}
