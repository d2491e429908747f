#pragma once

#include "TrovikCore/search/ZRSearchEngine.h"

// A search address that answers in JSON: {"results": [{"title", "url", "thumbnail",
// "duration" (seconds), "detail"}, ...]}. Entries without a title are left out.
class ZRJSONSearchEngine : public ZRSearchEngine {
    Q_OBJECT
public:
    using ZRSearchEngine::ZRSearchEngine;

protected:
    Results parse(const QByteArray& answer, const QUrl& answerURL) const override;
};
