// Libraries opened on first use instead of being linked. A linked library, with everything it
// depends on, is loaded and bound at the start of every run, whether the run needs it or not;
// the engine starts once per compile, and most compiles need neither video nor TIFF.
#pragma once

#include <memory>
#include <string>

namespace quenvar {

class SharedLibrary {
public:
    SharedLibrary() = default;

    // Opens the library of this shared-object name ("libtiff.so.6") and binds it at once. It
    // stays in the process to the end, since such libraries keep global state and register exit
    // handlers. Empty, with `error` set to the loader's message, when it cannot be loaded.
    static SharedLibrary Open(const std::string& soname, std::string& error);

    explicit operator bool() const { return handle_ != nullptr; }

    // Sets `function` to the library's exported function `name`; false when it has none.
    template <typename Function>
    bool Resolve(const char* name, Function*& function) const {
        void* symbol = Symbol(name);
        function = reinterpret_cast<Function*>(symbol);
        return symbol != nullptr;
    }

private:
    void* Symbol(const char* name) const;

    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
};

}  // namespace quenvar
