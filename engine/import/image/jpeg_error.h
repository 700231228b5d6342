// The libjpeg error manager every libjpeg caller of the engine uses: fatal errors jump back to
// the caller's setjmp, messages are never printed.
//
// Usage: a caller keeps the JpegErrorManager and the libjpeg object in plain (POD) state, calls
// setjmp(manager.jump) before the first libjpeg call and, when it lands there, destroys the
// libjpeg object and returns its failure code. No object with a destructor may live in a frame
// the jump crosses, so the libjpeg calls sit in small functions of their own.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace quenvar {

struct JpegErrorManager {
    jpeg_error_mgr pub;  // first member: libjpeg's err pointer is also the manager's address
    std::jmp_buf jump;
};

// Fills the standard manager with the jumping fatal-error handler and silent message output,
// and returns the pointer to store in the libjpeg object's err field.
jpeg_error_mgr* JpegInitErrorManager(JpegErrorManager& manager);

// Fatal-error handler: long-jumps to the manager's saved context.
[[noreturn]] void JpegErrorExit(j_common_ptr info);

}  // namespace quenvar
