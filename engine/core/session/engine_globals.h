// The engine's process-wide state: the installation's base directory, the settings read from
// its settings file, the font server shared by all movies and, for hosts that place components,
// the component registry. The first engine session of the process creates it; the host destroys
// it with Shutdown when it exits, after its last session.
//
// Creation and destruction run under a lock shared by every process on the machine (the
// start-up lock), so that several hosts start and stop the engine one after the other. The lock
// is released on every path, and the system releases it when its holder dies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/variable_store.h"
#include "engine/movie/font_server.h"

namespace quenvar {

class ComponentRegistry;

// Number of the start-up lock.
inline constexpr std::uint32_t kStartupLockNumber = 0x34834117;
// The engine's version, as the settings report it.
inline constexpr std::u16string_view kEngineVersion = u"7.0.500.6";
// Host ids that place components and so get a component registry.
inline constexpr int kFirstComponentHost = 10;
inline constexpr int kLastComponentHost = 14;
// The host id that reads "pvs.system.settings".
inline constexpr int kPvsSettingsHost = 18;

class EngineGlobals {
public:
    EngineGlobals() = default;
    EngineGlobals(const EngineGlobals&) = delete;
    EngineGlobals& operator=(const EngineGlobals&) = delete;

    // The state of this process (empty until the first Init).
    static std::unique_ptr<EngineGlobals>& Process();

    // Creates the state in `state` unless it exists: 1 when it exists afterwards, 0 when
    // loading the settings failed (nothing is kept; a later call tries again).
    static int Init(std::unique_ptr<EngineGlobals>& state, const char16_t* baseDirectory,
                    int hostId);
    // Destroys the state (null: the process's own) under the start-up lock.
    static void Shutdown(std::unique_ptr<EngineGlobals>* state = nullptr);

    // Creates the font server (scanning "font/" below the base), the component registry for
    // hosts 10 to 14 (loaded from the base by the registered markup compiler; failing to load
    // fails) and the settings store read from the base's settings file (a missing file leaves
    // it empty). 1, or 0 with nothing made.
    static int LoadSettings(const std::u16string& baseDirectory,
                            std::unique_ptr<FontServer>& fontServer,
                            std::shared_ptr<ComponentRegistry>& registry,
                            std::unique_ptr<VariableStore>& settings, int hostId);

    // '/' separators and a trailing '/' (empty when an empty one was given).
    const std::u16string& BaseDirectory() const { return baseDirectory_; }
    VariableStore& Settings() const { return *settings_; }
    FontServer* GetFontServer() const { return fontServer_.get(); }
    // Null for hosts that place no components.
    ComponentRegistry* GetComponentRegistry() const { return registry_.get(); }
    int HostId() const { return hostId_; }

private:
    // Seeds the random generator and sets the base directory.
    void InitPlatform(const char16_t* baseDirectory);

    std::u16string baseDirectory_;
    std::unique_ptr<VariableStore> settings_;
    std::unique_ptr<FontServer> fontServer_;
    std::shared_ptr<ComponentRegistry> registry_;
    int hostId_ = 0;
};

}  // namespace quenvar
