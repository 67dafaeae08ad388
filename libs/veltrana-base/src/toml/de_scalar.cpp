#include "veltrana-base/text/utf8.hpp"
#include "veltrana-base/toml/de.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

namespace veltrana::base::toml::de {
namespace {

serde::Unexpected integer_words(const Integer& i) {
    // Only reached for integers that fit, so a negative one fits an i64.
    if (i.negative) return serde::Unexpected::signed_integer(i.to_i64().value_or(0));
    return serde::Unexpected::unsigned_integer(i.magnitude);
}

template <class T>
Read<T> read_integer(const Node& node, std::string_view expected) {
    const Integer* i = node.as_integer();
    if (!i || i->overflowed) return err(type_error(node, expected));
    bool fits;
    if (i->negative) {
        using Wide = std::uint64_t;
        // |min| of a signed type; 0 for an unsigned one (only -0 fits).
        const Wide limit = std::is_signed_v<T> ? Wide(std::numeric_limits<T>::max()) + 1 : 0;
        fits = i->magnitude <= limit;
    } else {
        fits = i->magnitude <= static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    }
    if (!fits) return err(Error(serde::invalid_value(integer_words(*i), expected), node.span()));
    if (i->negative) {
        // Two's complement wrap of the magnitude gives the value, including min.
        return static_cast<T>(static_cast<std::int64_t>(0 - i->magnitude));
    }
    return static_cast<T>(i->magnitude);
}

Read<double> read_float(const Node& node, std::string_view expected) {
    if (const Float* f = node.as_float(); f && !f->overflowed) return f->value;
    if (const Integer* i = node.as_integer(); i && !i->overflowed) {
        const double m = static_cast<double>(i->magnitude);
        return i->negative ? -m : m;
    }
    return err(type_error(node, expected));
}

}  // namespace

serde::Unexpected unexpected(const Node& node) {
    switch (node.kind()) {
        case Kind::String: return serde::Unexpected::string(*node.as_string());
        case Kind::Integer: return integer_words(*node.as_integer());
        case Kind::Float: return serde::Unexpected::floating(node.as_float()->value);
        case Kind::Boolean: return serde::Unexpected::boolean(node.as_bool().value_or(false));
        case Kind::Datetime: return serde::Unexpected::other("datetime");
        case Kind::Array: return serde::Unexpected::seq();
        case Kind::Table: break;
    }
    return serde::Unexpected::map();
}

std::optional<Error> overflow_error(const Node& node) {
    if (const Integer* i = node.as_integer(); i && i->overflowed) {
        return Error(std::string(serde::integer_overflowed), node.span());
    }
    if (const Float* f = node.as_float(); f && f->overflowed) {
        return Error(std::string(serde::float_overflowed), node.span());
    }
    return std::nullopt;
}

Error type_error(const Node& node, std::string_view expected) {
    if (auto overflow = overflow_error(node)) return std::move(*overflow);
    return Error(serde::invalid_type(unexpected(node), expected), node.span());
}

Read<bool> read_bool(const Node& node) {
    if (auto b = node.as_bool()) return *b;
    return err(type_error(node, serde::expected::boolean));
}

Read<std::string_view> read_str(const Node& node) {
    if (const std::string* s = node.as_string()) return std::string_view(*s);
    return err(type_error(node, serde::expected::string));
}

Read<std::string> read_string(const Node& node) {
    if (const std::string* s = node.as_string()) return *s;
    return err(type_error(node, serde::expected::string));
}

Read<char32_t> read_char(const Node& node) {
    const std::string* s = node.as_string();
    if (!s) return err(type_error(node, serde::expected::character));
    // A decoded TOML string is valid UTF-8, so single_scalar sees the text as written.
    if (auto c = text::single_scalar(*s)) return *c;
    return err(Error(serde::invalid_value(serde::Unexpected::string(*s), serde::expected::character), node.span()));
}

Read<std::uint8_t> read_u8(const Node& node) { return read_integer<std::uint8_t>(node, serde::expected::u8); }
Read<std::uint16_t> read_u16(const Node& node) { return read_integer<std::uint16_t>(node, serde::expected::u16); }
Read<std::uint32_t> read_u32(const Node& node) { return read_integer<std::uint32_t>(node, serde::expected::u32); }
Read<std::uint64_t> read_u64(const Node& node) { return read_integer<std::uint64_t>(node, serde::expected::u64); }
Read<std::size_t> read_usize(const Node& node) { return read_integer<std::size_t>(node, serde::expected::usize); }
Read<std::int8_t> read_i8(const Node& node) { return read_integer<std::int8_t>(node, serde::expected::i8); }
Read<std::int16_t> read_i16(const Node& node) { return read_integer<std::int16_t>(node, serde::expected::i16); }
Read<std::int32_t> read_i32(const Node& node) { return read_integer<std::int32_t>(node, serde::expected::i32); }
Read<std::int64_t> read_i64(const Node& node) { return read_integer<std::int64_t>(node, serde::expected::i64); }

Read<double> read_f64(const Node& node) { return read_float(node, serde::expected::f64); }

Read<float> read_f32(const Node& node) {
    auto d = read_float(node, serde::expected::f32);
    if (!d) return err(std::move(d).error());
    const double v = *d;
    // Narrowing a double beyond float's range is undefined in C++; round as
    // IEEE does instead: up to FLT_MAX plus half an ulp rounds to FLT_MAX,
    // anything beyond to infinity.
    const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 127 - 24);
    if (std::isfinite(v) && std::fabs(v) >= limit) return std::copysign(std::numeric_limits<float>::infinity(), v);
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) return v < 0 ? -FLT_MAX : FLT_MAX;
    return static_cast<float>(v);
}

Status read_ignored(const Node& node) {
    // An explicit stack: header tables may nest far deeper than the parser's
    // cap on inline nesting, and nothing here should depend on the C++ stack.
    std::vector<const Node*> pending{&node};
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (auto overflow = overflow_error(*n)) return err(std::move(*overflow));
        // Children pushed in reverse so the first overflow in document order is reported.
        if (n->is_array()) {
            for (std::size_t i = n->size(); i-- > 0;) pending.push_back(n->at(i));
        } else if (n->is_table()) {
            auto entries = n->entries();
            for (std::size_t i = entries.size(); i-- > 0;) pending.push_back(entries[i].node);
        }
    }
    return {};
}

}  // namespace veltrana::base::toml::de
