#pragma once

#include "ui/preferences/custom_integrations/StringAwareLanguage.h"

// Adds line comments ("//") and block comments ("/*" to "*/", not nested) to strings.
class CLikeLanguage : public StringAwareLanguage {
public:
    PositionType positionType(qsizetype position, const Text& text, PositionType current) const override;
};
