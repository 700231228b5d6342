// A chart document on a session over the installation data beside the programs, compiled as the
// chart builder compiles it, with the shapes and texts its movie places.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/document/chart_registry.h"
#include "app/document/tests/document_fixture.h"
#include "app/document/tests/placed_items.h"
#include "engine/core/session/engine_globals.h"

namespace plotvane {

class InstallationTest : public DocumentTest {
protected:
    std::string Bin(const std::string& name) { return std::string(QV_BIN_DIR) + "/" + name; }
    // The document on a session over the installation data, with its catalogue.
    void UseInstallation() {
        // The engine's process-wide state takes its base directory from the first session.
        document_.reset();
        session_.reset();
        quenvar::EngineGlobals::Shutdown();
        session_ = std::make_unique<quenvar::EngineSession>(Wide(Bin("")).c_str(), 0);
        document_ = std::make_unique<ChartDocument>(session_.get());
        registry_ = ChartRegistry::Load(Wide(Bin("")));
        document_->UseRegistry(registry_.get());
    }
    // Compiles the document's movie and lists the shapes and texts of its last frame.
    std::vector<Placed> Compile() {
        document_->PrepareMovie();
        const char16_t* markup = document_->BuildMovieMarkup(0);
        EXPECT_NE(markup, nullptr);
        if (markup == nullptr) return {};
        EXPECT_EQ(session_->CompileMarkup(markup, nullptr), 1);
        for (const quenvar::MessageRecord& message : session_->GetCompileState().Messages()) {
            EXPECT_NE(message.kind, quenvar::kMessageError) << Utf8(message.text);
        }
        return PlacedItems(session_->Dictionary());
    }
    // A number the chart set, -1 when it set none.
    double Number(const char16_t* name) {
        const char16_t* value = session_->GetVariable(name);
        return value != nullptr ? std::stod(Utf8(value)) : -1.0;
    }

    std::unique_ptr<ChartRegistry> registry_;
};

}  // namespace plotvane
