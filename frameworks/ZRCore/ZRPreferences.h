#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSettings>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// The preferences store: one INI file, keys verbatim. Records are stored as JSON text.
class ZRPreferences : public QObject {
    Q_OBJECT
public:
    static ZRPreferences& shared();
    // A store over another file; tests and tools use it.
    explicit ZRPreferences(const QString& filePath, QObject* parent = nullptr);
    ~ZRPreferences() override;

    bool boolean(const QString& key, bool defaultValue) const;
    qint64 integer(const QString& key, qint64 defaultValue) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QVariant> value(const QString& key) const;
    bool contains(const QString& key) const;

    // An absent value removes the key.
    void set(const QString& key, const std::optional<QVariant>& value);
    void setBoolean(const QString& key, bool value) { set(key, QVariant(value)); }
    void setInteger(const QString& key, qint64 value) { set(key, QVariant(value)); }
    void setString(const QString& key, const std::optional<QString>& value);
    void remove(const QString& key) { set(key, std::nullopt); }

    // T provides `QJsonObject toJson() const` and `static std::optional<T> fromJson(const QJsonObject&)`.
    // A record that does not decode reads as absent.
    template <typename T>
    std::optional<T> decode(const QString& key) const
    {
        const std::optional<QString> text = string(key);
        if (!text)
            return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
        if (!document.isObject())
            return std::nullopt;
        return T::fromJson(document.object());
    }

    template <typename T>
    void encode(const std::optional<T>& record, const QString& key)
    {
        if (!record) {
            remove(key);
            return;
        }
        setString(key, QString::fromUtf8(QJsonDocument(record->toJson()).toJson(QJsonDocument::Compact)));
    }

    // Runs the change, then writes the file, so that every reader (another process too) sees it.
    void perform(const std::function<void()>& change, bool andSynchronize = true);
    void synchronize();

    // Every stored key and value, for diagnostics; the hook may add or hide entries.
    QVariantMap dictionaryRepresentation() const;
    using RepresentationHook = std::function<QVariantMap(const ZRPreferences&)>;
    void setDictionaryRepresentationHook(RepresentationHook hook);
    QVariantMap storedValues() const;

    QString fileName() const;

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    std::unique_ptr<QSettings> m_settings;
    RepresentationHook m_representationHook;
};
