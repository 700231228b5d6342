/*
 * Starts from libjpeg's standard manager and then replaces its exit and output handlers, in that
 * order because jpeg_std_error fills in all the handlers.
 */
#include "engine/import/image/jpeg_error.h"

namespace quenvar {

namespace {

void JpegSilentMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* JpegInitErrorManager(JpegErrorManager& manager) {
    jpeg_error_mgr* error = jpeg_std_error(&manager.pub);
    error->error_exit = JpegErrorExit;
    error->output_message = JpegSilentMessage;
    return error;
}

void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

}  // namespace quenvar
