#pragma once
// Named values attached to a log event. A field borrows its name and text:
// make fields inside the logging call, where they live as long as the call.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace veltrana::base::log {

class Value {
public:
    enum class Kind : std::uint8_t { Text, QuotedText, Signed, Unsigned, Float, Bool };

    static Value text(std::string_view t) { return Value(Kind::Text, t); }
    // Shown in its debug form ("a\"b\n"), for texts that may hold spaces,
    // quotes or control characters.
    static Value quoted(std::string_view t) { return Value(Kind::QuotedText, t); }
    static Value signed_int(std::int64_t v) {
        Value out(Kind::Signed);
        out.i_ = v;
        return out;
    }
    static Value unsigned_int(std::uint64_t v) {
        Value out(Kind::Unsigned);
        out.u_ = v;
        return out;
    }
    static Value floating(double v) {
        Value out(Kind::Float);
        out.f_ = v;
        return out;
    }
    static Value boolean(bool v) {
        Value out(Kind::Bool);
        out.b_ = v;
        return out;
    }

    Kind kind() const { return kind_; }
    std::string_view as_text() const { return text_; }
    std::int64_t as_signed() const { return i_; }
    std::uint64_t as_unsigned() const { return u_; }
    double as_float() const { return f_; }
    bool as_bool() const { return b_; }

private:
    explicit Value(Kind kind, std::string_view t = {}) : kind_(kind), text_(t) {}

    Kind kind_;
    std::string_view text_;
    union {
        std::int64_t i_ = 0;
        std::uint64_t u_;
        double f_;
        bool b_;
    };
};

struct Field {
    std::string_view name;
    Value value;
};

// field("entry", 2), field("name", text), field("ok", true), field("ms", 1.5).
// Texts are shown as written; use debug_field for the quoted form.
template <class T>
Field field(std::string_view name, const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
        return {name, Value::boolean(value)};
    } else if constexpr (std::is_same_v<V, char> || std::is_same_v<V, char8_t> || std::is_same_v<V, char16_t> ||
                         std::is_same_v<V, char32_t> || std::is_same_v<V, wchar_t>) {
        static_assert(!sizeof(V), "a character is ambiguous as a field: pass a text or cast to an integer");
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        return {name, Value::signed_int(static_cast<std::int64_t>(value))};
    } else if constexpr (std::is_integral_v<V>) {
        return {name, Value::unsigned_int(static_cast<std::uint64_t>(value))};
    } else if constexpr (std::is_floating_point_v<V>) {
        return {name, Value::floating(static_cast<double>(value))};
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return {name, Value::text(std::string_view(value))};
    } else {
        static_assert(!sizeof(V), "field values are texts, integers, floats or bools");
    }
}

// The text in its debug (quoted, escaped) form: reason="bad \"x\"".
inline Field debug_field(std::string_view name, std::string_view text) { return {name, Value::quoted(text)}; }

}  // namespace veltrana::base::log
