#include "veltrana-base/system/shared_library.hpp"

#include <dlfcn.h>

namespace veltrana::base::system {

Result<SharedLibrary, std::string> SharedLibrary::open(const char* soname) {
    // RTLD_LOCAL: the library's symbols serve only the lookups made through
    // this object, never the program's own unresolved names.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return err(std::string(why != nullptr ? why : soname + std::string(": cannot be loaded")));
    }
    return SharedLibrary(handle, soname);
}

void* SharedLibrary::symbol(const char* name) const { return ::dlsym(handle_, name); }

void* SharedLibrary::linked_symbol(const char* name) { return ::dlsym(RTLD_DEFAULT, name); }

}  // namespace veltrana::base::system
