#pragma once

#include "TrovikCore/search/ZRSearchEngine.h"

// A search address that answers with a web page: every link marked as a result
// (<a class="result" href="…" title="…">, an <img> inside it giving the preview) is one result.
class ZRHTMLSearchEngine : public ZRSearchEngine {
    Q_OBJECT
public:
    using ZRSearchEngine::ZRSearchEngine;

protected:
    Results parse(const QByteArray& answer, const QUrl& answerURL) const override;
};
