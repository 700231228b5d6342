// Makes every complaint of the toolkit's libraries a failure of the running test: GLib's log
// (GTK, GDK, GLib, GObject, ...) through the log writer, and pixman's "*** BUG ***" reports,
// which pixman prints on the C standard error stream itself, through that stream. A window that
// gives a widget less room than its content needs, or none, shows up here.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

namespace plotvane::testing {

// Whether a line of a program's standard error is such a complaint: a GLib log line of a level
// printed by default ("Gtk-WARNING **:", "Gtk-Message:", "** (prog:1): CRITICAL **:") or
// pixman's report.
inline bool IsToolkitComplaint(std::string_view line) {
    for (const std::string_view mark :
         {"ERROR **", "CRITICAL **", "WARNING **", "-Message: ", "*** BUG ***"}) {
        if (line.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

namespace complaints_detail {

inline GLogWriterOutput FailOnLogComplaint(GLogLevelFlags level, const GLogField* fields,
                                           gsize count, gpointer) {
    constexpr int kComplaints =
        G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE;
    if ((level & kComplaints) == 0) return g_log_writer_default(level, fields, count, nullptr);
    std::string domain = "GLib", message;
    for (gsize i = 0; i < count; ++i) {
        const auto* value = static_cast<const char*>(fields[i].value);
        if (value == nullptr) continue;
        const std::string text =
            fields[i].length < 0 ? std::string(value)
                                 : std::string(value, static_cast<std::size_t>(fields[i].length));
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = text;
        if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = text;
    }
    ADD_FAILURE() << "toolkit complaint: " << domain << ": " << message;
    return G_LOG_WRITER_HANDLED;
}

inline ssize_t WriteStandardError(void*, const char* bytes, size_t size) {
    const std::string_view text(bytes, size);
    if (text.find("*** BUG ***") != std::string_view::npos) {
        ADD_FAILURE() << "toolkit complaint: " << text;
    }
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::write(STDERR_FILENO, bytes + done, size - done);
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(size);
}

}  // namespace complaints_detail

// Installs both catches; once, before the toolkit starts (GLib takes one log writer a process).
inline void FailOnToolkitComplaints() {
    g_log_set_writer_func(&complaints_detail::FailOnLogComplaint, nullptr, nullptr);
    // The C library's standard error stream is a variable that may be set; the file descriptor
    // stays as it is, so what other code writes there directly is untouched.
    static const cookie_io_functions_t kFunctions{nullptr, &complaints_detail::WriteStandardError,
                                                  nullptr, nullptr};
    if (FILE* stream = fopencookie(nullptr, "w", kFunctions)) {
        setvbuf(stream, nullptr, _IONBF, 0);
        stderr = stream;
    }
}

}  // namespace plotvane::testing
