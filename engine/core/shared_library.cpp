/*
 * Opens libraries through the dynamic loader and looks up their functions; a failed open gives an
 * empty object, whose lookups return null.
 */
#include "engine/core/shared_library.h"

#include <dlfcn.h>

namespace quenvar {

SharedLibrary SharedLibrary::Open(const std::string& soname, std::string& error) {
    SharedLibrary library;
    library.handle_.reset(dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!library.handle_) {
        const char* cause = dlerror();
        error = cause != nullptr ? cause : soname + ": cannot be loaded";
    }
    return library;
}

void* SharedLibrary::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_.get(), name) : nullptr;
}

void SharedLibrary::Closer::operator()(void* handle) const {
    // RTLD_NODELETE keeps the library mapped after this, so resolved functions stay callable.
    dlclose(handle);
}

}  // namespace quenvar
