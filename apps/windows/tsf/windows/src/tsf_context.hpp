#pragma once
// The text service's document, edit session and composition over the
// framework's ITfContext: what the portable rules ask of a document, done
// with the context's own interfaces inside edit sessions the framework
// grants.

#include <windows.h>
#include <msctf.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host.hpp"

namespace veltrana::tsf::win {

// A COM pointer that releases what it holds.
template <typename T>
class Com {
public:
    Com() = default;
    // Takes over a reference the caller owns.
    explicit Com(T* owned) : p_(owned) {}
    Com(const Com& other) : p_(other.p_) {
        if (p_ != nullptr) p_->AddRef();
    }
    Com& operator=(const Com& other) {
        if (this != &other) {
            reset();
            p_ = other.p_;
            if (p_ != nullptr) p_->AddRef();
        }
        return *this;
    }
    ~Com() { reset(); }
    void reset() {
        if (p_ != nullptr) p_->Release();
        p_ = nullptr;
    }
    T** out() {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Shares a pointer the caller keeps.
    static Com shared(T* borrowed) {
        if (borrowed != nullptr) borrowed->AddRef();
        return Com(borrowed);
    }

private:
    T* p_ = nullptr;
};

// The context's compartment manager, for the context compartments.
host::ContextPtr wrap_context(ITfContext* context, TfClientId client);

// The context of a host context made by wrap_context; null for others.
ITfContext* context_of(const host::Context& context);

// A compartment's value read as a 32-bit number; none when it holds none.
std::optional<std::int32_t> compartment_value(ITfCompartment* compartment);

std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view wide);

host::HostError error_of(const char* what, HRESULT hr);

}  // namespace veltrana::tsf::win
