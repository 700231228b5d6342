// The real program as a user starts it, for the tests that drive it from outside: started in a
// home folder of its own, and asked the window manager's ping.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/swf_tools.h"

namespace plotvane::testing {

// What a shell command prints; its complaints are dropped.
inline std::string Shell(const std::string& command) {
    int status = 0;
    return quenvar::swf_tools::RunCommand(command + " 2>/dev/null", &status);
}

inline std::string Xdotool(const std::string& arguments) {
    return Shell("xdotool " + arguments);
}

// The shown windows of process `pid`.
inline std::vector<unsigned long> ShownWindows(pid_t pid) {
    std::vector<unsigned long> windows;
    std::istringstream lines(Xdotool("search --onlyvisible --pid " + std::to_string(pid)));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) windows.push_back(std::stoul(line));
    }
    return windows;
}

inline std::string WindowTitle(unsigned long window) {
    std::string name = Xdotool("getwindowname " + std::to_string(window));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// Asks a window the window manager's question "are you there?" (_NET_WM_PING) and waits for its
// answer, which the toolkit sends from its event loop to the root window.
class PingProbe {
public:
    PingProbe() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) return;
        root_ = DefaultRootWindow(display_);
        XSelectInput(display_, root_, SubstructureNotifyMask);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    }
    ~PingProbe() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    PingProbe(const PingProbe&) = delete;
    PingProbe& operator=(const PingProbe&) = delete;

    bool Ready() const { return display_ != nullptr; }

    // Whether `window` answered within `limit`.
    bool Answers(unsigned long window, std::chrono::milliseconds limit) {
        using Clock = std::chrono::steady_clock;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping_);
        event.xclient.data.l[1] = ++stamp_;
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            while (XPending(display_) > 0) {
                XNextEvent(display_, &event);
                if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
                    static_cast<Atom>(event.xclient.data.l[0]) == ping_ &&
                    event.xclient.data.l[1] == stamp_ &&
                    static_cast<unsigned long>(event.xclient.data.l[2]) == window) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    Display* display_;
    Window root_ = 0;
    Atom protocols_ = 0, ping_ = 0;
    long stamp_ = 0;
};

// Starts the program with `arguments` in `folder`, in a home of its own there (so that no
// dialog finds a folder outside it), its standard error written to `errors`; its process id.
inline pid_t StartProgram(const std::filesystem::path& folder, const std::filesystem::path& errors,
                          const std::vector<std::string>& arguments) {
    const std::filesystem::path home = folder / "home";
    const char* const folders[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                   "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
    for (const char* name : folders) std::filesystem::create_directories(home / name);
    const std::string program = QV_BIN_DIR "/PlotvaneBuilder";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(126);
    setenv("HOME", home.c_str(), 1);
    for (const char* name : folders) setenv(name, (home / name).c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // The Help menu's web links find no browser.
    setenv("BROWSER", "true", 1);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
}

}  // namespace plotvane::testing
