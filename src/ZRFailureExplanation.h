#pragma once

#include "TrovikCore/settings/ZRError.h"
#include "ZRCoreUI/ZRAlert.h"

#include <optional>

// The alert that explains a failed download, and what each of its buttons does.
struct ZRFailureExplanation {
    enum class Effect {
        None,
        EnableLoggingAndRestart,
        Restart,
        ShowPreferences,
        OpenDRMArticle,
    };

    ZRAlert alert;
    Effect firstButton = Effect::None;
    Effect secondButton = Effect::None;

    Effect effect(int response) const;

    // None when the error has no explanation of its own: the support dialog's report page takes it.
    static std::optional<ZRFailureExplanation> forError(const ZRError& error, bool proxyConfigured);
};
