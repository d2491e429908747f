#pragma once

#include <QHashFunctions>
#include <QUrl>

// One prompt that automated mode left out, kept so the user can act on it later.
struct SuppressedAction {
    enum class ActionType {
        DuplicateDownload = 0,
        Login = 1,
        UnsupportedLink = 2,
    };

    QUrl url;
    ActionType type = ActionType::UnsupportedLink;

    friend bool operator==(const SuppressedAction&, const SuppressedAction&) = default;
};

inline size_t qHash(const SuppressedAction& action, size_t seed = 0)
{
    return qHashMulti(seed, action.url, int(action.type));
}
