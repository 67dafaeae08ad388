#pragma once
// A system library opened when it is first needed rather than at the
// program's start. Each library a program is linked with is mapped,
// relocated and initialised before main(), together with everything it
// needs in turn, whether or not the program ever calls it: the transfer
// library alone brings two dozen TLS, Kerberos and LDAP libraries into an
// engine that, with the cloud off, never speaks HTTP.
//
// Opened libraries stay loaded for the life of the process; the functions
// looked up from them stay valid.

#include "veltrana-base/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrana::base::system {

class SharedLibrary {
public:
    // Opens the library by its versioned name ("libcurl.so.4"), found as
    // the dynamic loader finds a linked one, or the very file a path with a
    // slash names. The loader's own words when it cannot.
    static Result<SharedLibrary, std::string> open(const char* soname);

    // The named symbol; null when the library has none of that name.
    void* symbol(const char* name) const;

    // The named symbol of the running program or of a library it was
    // linked with; null when none of them has it. Lets a program prefer a
    // part linked into it over the module that carries the same part.
    static void* linked_symbol(const char* name);

    // The named function as a pointer of type F (a function pointer type);
    // null when absent. `missing` gets the name of an absent one, so that a
    // caller binding several can check once and say which one lacked.
    template <class F>
    F function(const char* name, std::string& missing) const {
        void* found = symbol(name);
        if (found == nullptr && missing.empty()) missing = name;
        return reinterpret_cast<F>(found);
    }

    const std::string& name() const { return name_; }

private:
    SharedLibrary(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}

    void* handle_ = nullptr;
    std::string name_;
};

// A library's functions as a table `Api` of function pointers, bound once,
// or why they could not be: the loader's words, or the function the
// library lacks ("the HTTP library libcurl.so.4 lacks curl_easy_init").
template <class Api>
struct BoundLibrary {
    std::optional<Api> api;
    std::string failure;
};

// Opens `soname` and fills the table with `bind(library, table, missing)`,
// which looks every function up through SharedLibrary::function. `what`
// names the library in the failure ("the HTTP library").
template <class Api, class Bind>
BoundLibrary<Api> bind_library(const char* soname, std::string_view what, Bind bind) {
    BoundLibrary<Api> bound;
    auto library = SharedLibrary::open(soname);
    if (!library) {
        bound.failure = std::string(what) + " cannot be loaded: " + library.error();
        return bound;
    }
    Api table;
    std::string missing;
    bind(*library, table, missing);
    if (!missing.empty()) {
        bound.failure = std::string(what) + " " + library->name() + " lacks " + missing;
        return bound;
    }
    bound.api = table;
    return bound;
}

}  // namespace veltrana::base::system
