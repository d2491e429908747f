#include "TrovikCore/transfer/ZRHTTPTransferState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>

namespace {
constexpr qint64 kMaximumStateBytes = 1 << 20;
}

QString ZRHTTPTransferState::pathFor(const QString& partialFilePath) { return partialFilePath + QStringLiteral(".state"); }

std::optional<ZRHTTPTransferState> ZRHTTPTransferState::load(const QString& partialFilePath)
{
    QFile file(pathFor(partialFilePath));
    if (file.size() > kMaximumStateBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ZRHTTPTransferState state;
    state.url = QUrl(object.value(QStringLiteral("url")).toString());
    state.total = object.value(QStringLiteral("total")).toInteger(-1);
    state.validator = object.value(QStringLiteral("validator")).toString().toUtf8();
    for (const QJsonValue& value : object.value(QStringLiteral("completed")).toArray()) {
        const QJsonArray span = value.toArray();
        const qint64 first = span.at(0).toInteger(-1);
        const qint64 end = span.at(1).toInteger(-1);
        // A state that does not add up is worth less than starting over.
        if (span.size() != 2 || first < 0 || end < first || (state.total >= 0 && end > state.total))
            return std::nullopt;
        state.markCompleted(first, end);
    }
    return state;
}

bool ZRHTTPTransferState::save(const QString& partialFilePath) const
{
    QJsonArray spans;
    for (const Span& span : completed)
        spans.append(QJsonArray{span.first, span.second});
    const QJsonObject object{
        {QStringLiteral("url"), url.toString()},
        {QStringLiteral("total"), total},
        {QStringLiteral("validator"), QString::fromUtf8(validator)},
        {QStringLiteral("completed"), spans},
    };
    QSaveFile file(pathFor(partialFilePath));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

void ZRHTTPTransferState::remove(const QString& partialFilePath) { QFile::remove(pathFor(partialFilePath)); }

void ZRHTTPTransferState::markCompleted(qint64 first, qint64 end)
{
    if (end <= first)
        return;
    completed.append({first, end});
    std::sort(completed.begin(), completed.end());
    QList<Span> merged;
    for (const Span& span : std::as_const(completed)) {
        if (!merged.isEmpty() && span.first <= merged.last().second)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged.append(span);
    }
    completed = merged;
}

qint64 ZRHTTPTransferState::completedBytes() const
{
    qint64 bytes = 0;
    for (const Span& span : completed)
        bytes += span.second - span.first;
    return bytes;
}

QList<ZRHTTPTransferState::Span> ZRHTTPTransferState::missing() const
{
    if (total < 0) {
        const qint64 from = !completed.isEmpty() && completed.first().first == 0 ? completed.first().second : 0;
        return {{from, -1}};
    }
    QList<Span> gaps;
    qint64 position = 0;
    for (const Span& span : completed) {
        if (span.first > position)
            gaps.append({position, span.first});
        position = std::max(position, span.second);
    }
    if (position < total)
        gaps.append({position, total});
    return gaps;
}
