#pragma once

#include "ui/preferences/custom_integrations/ProgrammingLanguage.h"

// Double-quoted strings with backslash escapes; single quotes and backquotes are ordinary characters.
class StringAwareLanguage : public ProgrammingLanguage {
public:
    PositionType positionType(qsizetype position, const Text& text, PositionType current) const override;
};
