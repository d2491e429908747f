/*
 * Declares a keyword list for script colouring, reached through one shared const instance.
 */
#pragma once

#include "ui/preferences/custom_integrations/CLikeLanguage.h"

// The colourer of integration scripts.
class JavaScriptLanguage : public CLikeLanguage {
public:
    static const JavaScriptLanguage& shared();

protected:
    QStringList createKeywords() const override;
};
