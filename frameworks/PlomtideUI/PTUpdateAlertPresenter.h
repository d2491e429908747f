#pragma once

struct HVUpdateCheckResult;

// Tells the user what an update check they asked for found.
class PTUpdateAlertPresenter {
public:
    // An available update offers to open its download page in the browser.
    static void present(const HVUpdateCheckResult& result);
};
