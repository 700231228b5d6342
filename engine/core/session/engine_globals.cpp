/*
 * Creates and destroys the state that all engine sessions of a process share. Init fills a new
 * object in steps, platform first and settings second, and moves it into the caller's pointer only
 * when both are done, so a failure leaves that pointer empty. LoadSettings follows the same
 * pattern with its own results. The start-up lock is held while the state is built and while it is
 * destroyed.
 */
#include "engine/core/session/engine_globals.h"

#include <array>
#include <cstdlib>
#include <numbers>

#include "engine/core/clock.h"
#include "engine/core/compile_state.h"
#include "engine/core/engine_parts.h"
#include "engine/core/formatter.h"
#include "engine/core/memory.h"
#include "engine/core/named_semaphore.h"
#include "engine/core/path_text.h"
#include "engine/core/text_file.h"

namespace quenvar {
namespace {

// Holds the start-up lock for its lifetime. When the lock cannot be made (its folder is not
// ours), start-up goes on unserialised rather than failing.
class StartupLock {
public:
    StartupLock() {
        SemaphoreHandle handle = nullptr;
        if (!SemaphoreCreate(&handle, kStartupLockNumber, 1)) return;
        handle_.reset(handle);
        // Creating the semaphore and getting it are separate steps; the destructor may release
        // only what was really obtained.
        held_ = SemaphoreWait(handle, true) == 1;
    }
    // The release comes before the handle is closed, since members are destroyed after this body
    // has run.
    ~StartupLock() {
        if (held_) SemaphoreRelease(handle_.get());
    }
    StartupLock(const StartupLock&) = delete;
    StartupLock& operator=(const StartupLock&) = delete;

private:
    std::unique_ptr<Semaphore, SemaphoreCloser> handle_;
    bool held_ = false;
};

// Makes two start-ups in one process seed differently.
std::uint32_t seedCounter = 0;

}  // namespace

std::unique_ptr<EngineGlobals>& EngineGlobals::Process() {
    static std::unique_ptr<EngineGlobals> state;
    return state;
}

int EngineGlobals::Init(std::unique_ptr<EngineGlobals>& state, const char16_t* baseDirectory,
                        int hostId) {
    // An existing state is kept as it is: the base directory and host id of later calls are
    // ignored. The test is repeated below because another start-up may have finished while this
    // one waited for the lock.
    if (state) return 1;
    const StartupLock lock;
    if (state) return 1;

    auto globals = std::make_unique<EngineGlobals>();
    globals->hostId_ = hostId;
    globals->InitPlatform(baseDirectory);
    if (!LoadSettings(globals->baseDirectory_, globals->fontServer_, globals->registry_,
                      globals->settings_, hostId)) {
        return 0;
    }
    std::array<char16_t, 64> pi{};
    SPrintfW(pi, u"%.16g", std::numbers::pi);
    // Set after the settings file has been read, so that these two values come from the engine and
    // not from the file.
    globals->settings_->SetText(u"system.version", kEngineVersion);
    globals->settings_->SetText(u"math.pi", pi.data());
    state = std::move(globals);
    return 1;
}

void EngineGlobals::InitPlatform(const char16_t* baseDirectory) {
    SeedRandom(static_cast<std::uint32_t>(GetTickCountMs()) + GetCurrentThreadIdValue() +
               seedCounter);
    seedCounter += static_cast<std::uint32_t>(std::rand());

    // Null gives the root "/", while an empty text stays empty, because no separator is appended
    // to it.
    if (baseDirectory == nullptr) {
        baseDirectory_ = u"/";
        return;
    }
    baseDirectory_ = baseDirectory;
    if (baseDirectory_.size() > kMaxPathUnits) baseDirectory_.resize(kMaxPathUnits);
    PathToForwardSlashes(baseDirectory_);
    PathAppendSeparator(baseDirectory_, u'/', false);
}

int EngineGlobals::LoadSettings(const std::u16string& baseDirectory,
                                std::unique_ptr<FontServer>& fontServer,
                                std::shared_ptr<ComponentRegistry>& registry,
                                std::unique_ptr<VariableStore>& settings, int hostId) {
    auto fonts = std::make_unique<FontServer>();
    std::u16string fontFolder = baseDirectory + u"font/";
    if (fontFolder.size() > kMaxPathUnits) fontFolder.resize(kMaxPathUnits);
    fonts->SetFontDirectoryLater(fontFolder.c_str());

    std::shared_ptr<ComponentRegistry> components;
    // Other hosts skip this block and succeed with a null registry. Both failures return before an
    // output parameter has been touched.
    if (hostId >= kFirstComponentHost && hostId <= kLastComponentHost) {
        const MarkupCompiler* compiler = RegisteredMarkupCompiler();
        if (compiler == nullptr || compiler->loadComponents == nullptr) return 0;
        components = compiler->loadComponents(baseDirectory);
        if (!components) return 0;
    }

    auto store = std::make_unique<VariableStore>();
    const std::u16string file =
        baseDirectory + (hostId == kPvsSettingsHost ? u"pvs.system.settings" : u"system.settings");
    std::size_t length = 0;
    std::unique_ptr<char16_t, MemDeleter> text(LoadTextFileW(file.c_str(), &length));
    if (text) store->LoadSettingsText(std::u16string_view(text.get(), length));

    // The family names come from the settings just read, so these calls have to follow
    // LoadSettingsText.
    fonts->SetDefaultFamilyLater(kFontSlotSans, store->GetText(u"system.fontmapsans"));
    fonts->SetDefaultFamilyLater(kFontSlotSerif, store->GetText(u"system.fontmapserif"));
    fonts->SetDefaultFamilyLater(kFontSlotTypewriter, store->GetText(u"system.fontmaptypewriter"));

    // Nothing can return 0 from here on, so the caller gets all three results or none.
    fontServer = std::move(fonts);
    registry = std::move(components);
    settings = std::move(store);
    return 1;
}

// An empty state returns without waiting for the lock. Otherwise the lock outlives the reset, so
// the destructors of the settings, fonts and registry run under it. Sessions keep a plain pointer
// to the state and must be gone by now.
void EngineGlobals::Shutdown(std::unique_ptr<EngineGlobals>* state) {
    std::unique_ptr<EngineGlobals>& target = state != nullptr ? *state : Process();
    if (!target) return;
    const StartupLock lock;
    target.reset();
}

}  // namespace quenvar
