/*
 * Chooses at compile time which store call fits the value type, so a setting and its callers never
 * handle QVariant themselves. get and set first separate optional from plain types, then pass the
 * inner type to the plain helpers. The setting holds only its key and default; the current value
 * is fetched from the store on each get, so several settings objects with one key agree.
 */
#pragma once

#include "ZRCore/ZRPreferences.h"

#include <QString>
#include <optional>
#include <type_traits>

// A typed setting: its key and default in one place, read and written through the store.
// Supported value types: bool, integers and enums stored as integers, QString, and
// std::optional of an integer or QString (absent removes the key).
template <typename T>
class ZRPreference {
public:
    // The key pointer is kept, not copied, so the text must outlive the setting, as a string
    // literal does.
    constexpr ZRPreference(const char* key, T defaultValue)
        : m_key(key)
        , m_default(std::move(defaultValue))
    {
    }

    QString key() const { return QString::fromLatin1(m_key); }
    const T& defaultValue() const { return m_default; }

    T get(const ZRPreferences& store = ZRPreferences::shared()) const { return read<T>(store); }
    // Const because the store changes and the setting does not, so a constant setting can still be
    // written.
    void set(const T& value, ZRPreferences& store = ZRPreferences::shared()) const { write<T>(store, value); }

private:
    template <typename>
    struct IsOptional : std::false_type {};
    template <typename U>
    struct IsOptional<std::optional<U>> : std::true_type {};

    template <typename U>
    U read(const ZRPreferences& store) const
    {
        if constexpr (IsOptional<U>::value) {
            using Inner = typename U::value_type;
            if (!store.contains(key()))
                return m_default;
            // A key that is present gives a filled optional even if its value does not convert:
            // with std::optional<int>, stored text "abc" reads as 0, neither nullopt nor the
            // default.
            return U(readPlain<Inner>(store, Inner {}));
        } else {
            return readPlain<U>(store, m_default);
        }
    }

    template <typename U>
    static U readPlainFrom(const ZRPreferences& store, const QString& key, const U& fallback)
    {
        // bool has to be tested before the integral types, which include it; as an integer, stored
        // text "true" would not convert and would read as the fallback.
        if constexpr (std::is_same_v<U, bool>)
            return store.boolean(key, fallback);
        else if constexpr (std::is_enum_v<U>)
            return static_cast<U>(store.integer(key, static_cast<qint64>(fallback)));
        else if constexpr (std::is_integral_v<U>)
            return static_cast<U>(store.integer(key, static_cast<qint64>(fallback)));
        else if constexpr (std::is_floating_point_v<U>)
            return static_cast<U>(store.value(key).value_or(QVariant(fallback)).toDouble());
        else
            return store.string(key).value_or(fallback);
    }

    template <typename U>
    U readPlain(const ZRPreferences& store, const U& fallback) const
    {
        return readPlainFrom<U>(store, key(), fallback);
    }

    template <typename U>
    void write(ZRPreferences& store, const U& value) const
    {
        if constexpr (IsOptional<U>::value) {
            // Removing the key makes the next get return the default, which is nullopt only if the
            // setting was declared so.
            if (!value)
                store.remove(key());
            else
                writePlain(store, *value);
        } else {
            writePlain(store, value);
        }
    }

    template <typename U>
    void writePlain(ZRPreferences& store, const U& value) const
    {
        // An enum is stored as its number, so renumbering its values changes the meaning of files
        // already written.
        if constexpr (std::is_enum_v<U>)
            store.setInteger(key(), static_cast<qint64>(value));
        else if constexpr (std::is_same_v<U, bool>)
            store.setBoolean(key(), value);
        else if constexpr (std::is_integral_v<U>)
            store.setInteger(key(), static_cast<qint64>(value));
        else
            store.set(key(), QVariant::fromValue(value));
    }

    const char* m_key;
    T m_default;
};
