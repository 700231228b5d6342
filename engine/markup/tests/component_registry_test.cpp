/*
 * Checks how the component registry is filled and searched, with settings files written to a
 * scratch folder. A load takes the main file, else the local one, else the built-in copy, and does
 * not mix them. Lookups then go by display name or id without case, and parameters by name or
 * variable. The last test takes the same route through the registered markup compiler. Files must
 * be written before Load is called, since their contents are read then.
 */
#include "engine/markup/component_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine_parts.h"

namespace quenvar {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and a registry pointed at it.
class ComponentRegistryTest : public ::testing::Test {
protected:
    // The process id in the name keeps test programs running at once apart, and the folder is
    // emptied first in case an earlier run left files. The path ends in '/' because file names are
    // appended to Directory() directly.
    void SetUp() override {
        dir_ = fs::path(QV_TEST_TMP) / ("registry_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string folder = dir_.string() + "/";
        registry_.SetDirectory(std::u16string(folder.begin(), folder.end()).c_str());
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    ComponentRegistry registry_;
};

// With the folder empty, Load still returns 1 and fills the registry from the built-in copy.
TEST_F(ComponentRegistryTest, BuiltInCopyWithoutARegistryFile) {
    ASSERT_EQ(registry_.Load(), 1);
    const ComponentEntry* button = registry_.Find(u"PushButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->id, u"FPushButtonSymbol");
    // Display names and ids are both keys, in any letter case.
    EXPECT_EQ(registry_.Find(u"pushbutton"), button);
    EXPECT_EQ(registry_.Find(u"FPUSHBUTTONSYMBOL"), button);
    EXPECT_EQ(registry_.FindA("Tab View"), registry_.Find(u"FTabViewSymbol"));
    EXPECT_EQ(registry_.Find(u"NoSuchThing"), nullptr);
    // An empty name matches nothing, so an entry stored without a name cannot be reached this way
    // either.
    EXPECT_EQ(registry_.IndexOf(u""), -1);

    // The script is optional per entry. Those that have one must carry the {_instance} placeholder
    // in front of the call.
    int injecting = 0;
    for (const ComponentEntry& entry : registry_.Entries()) {
        if (entry.injectScript) {
            ++injecting;
            EXPECT_NE(entry.injectScript->find(u"{_instance}.setDataProvider("),
                      std::u16string::npos);
        }
    }
    EXPECT_EQ(injecting, 7);
}

TEST_F(ComponentRegistryTest, EntriesOfARegistryFile) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // Load opens the file.
    std::ofstream(dir_ / "componentregistry.settings")
        << "<registry version=\"7\">\n"
           "<component name=\"Dial\" version=\"1\"><parameter name=\"x\" variable=\"x\"/>"
           "</component>\n"  // no id: skipped
           "<component name=\" Gauge \" id=\" GaugeClip \">\n"
           "  <parameter type=\"NUMBER\" name=\" Max Value \" variable=\" maxValue \" "
           "defaultValue=\" 100 \"/>\n"
           "  <parameter name=\"Caption\" variable=\"label\"/>\n"
           "  <injectScript><![CDATA[<script>{_instance}.feed(\"<a>\");</script>]]>"
           "</injectScript>\n"
           "</component>\n"
           "<component name=\"gauge\" id=\"SecondGauge\"/>\n"
           "<component id=\"Anonymous\"/>\n"
           "<component name=\"Tag &amp; Co\" id=\"TagClip\"/>\n"
           "</registry>\n";
    std::ofstream(dir_ / "componentregistry-local.settings")
        << "<registry><component name=\"Local\" id=\"LocalClip\"/></registry>";
    ASSERT_EQ(registry_.Load(), 1);
    // Five components are written and four kept: 'Dial' has no id and is dropped, while the second
    // 'gauge' and the nameless one stay.
    ASSERT_EQ(registry_.Entries().size(), 4u);
    EXPECT_EQ(registry_.Find(u"Local"), nullptr);  // read only when the main file fails
    EXPECT_EQ(registry_.Find(u"Dial"), nullptr);

    // The first component of a name wins; the second is still found by its id.
    const ComponentEntry* gauge = registry_.Find(u"GAUGE");
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->id, u"GaugeClip");
    EXPECT_EQ(registry_.Find(u"secondgauge")->id, u"SecondGauge");
    EXPECT_EQ(registry_.IndexOf(u"Anonymous"), -1);  // stored but without key
    EXPECT_EQ(registry_.Entries()[2].id, u"Anonymous");
    EXPECT_EQ(registry_.FindA("tag & co")->id, u"TagClip");

    // Blanks around names, variables, ids and defaults are trimmed: ' Max Value ' is stored as
    // 'Max Value'. A default that is not given becomes an empty string.
    ASSERT_EQ(gauge->parameters.size(), 2u);
    EXPECT_EQ(gauge->parameters[0].name, u"Max Value");
    EXPECT_EQ(gauge->parameters[0].variable, u"maxValue");
    EXPECT_EQ(gauge->parameters[0].defaultValue, u"100");
    EXPECT_EQ(gauge->parameters[1].defaultValue, u"");
    // CDATA is taken as written, so the tags and quotes inside it are not read as markup.
    EXPECT_EQ(gauge->injectScript, u"<script>{_instance}.feed(\"<a>\");</script>");
    EXPECT_FALSE(registry_.Find(u"SecondGauge")->injectScript);

    // A parameter by its name or its variable, without case.
    std::int32_t byName = -1;
    std::int32_t byVariable = -1;
    // The index is handed back through the last argument, which may be null. Both spellings must
    // lead to the same parameter object, not merely to equal ones.
    const ComponentParameter* first = FindComponentParameter(gauge, u"max value", &byName);
    EXPECT_EQ(FindComponentParameter(gauge, u"MAXVALUE", &byVariable), first);
    EXPECT_EQ(byName, 0);
    EXPECT_EQ(byVariable, 0);
    EXPECT_EQ(FindComponentParameter(gauge, u"label", &byName), &gauge->parameters[1]);
    EXPECT_EQ(byName, 1);
    EXPECT_EQ(FindComponentParameter(gauge, u"nothing", nullptr), nullptr);
    EXPECT_EQ(FindComponentParameter(nullptr, u"label", nullptr), nullptr);

    // A new load starts over.
    fs::remove(dir_ / "componentregistry.settings");
    // The main file is gone and the local one still there, so this load takes the local file;
    // 'Gauge' must not survive from the load before.
    ASSERT_EQ(registry_.Load(), 1);
    EXPECT_EQ(registry_.Find(u"Gauge"), nullptr);
    EXPECT_NE(registry_.Find(u"Local"), nullptr);
}

TEST_F(ComponentRegistryTest, TheMainFileThenTheLocalOneThenTheBuiltInCopy) {
    // 'absent' names an entry that would show up if sources were merged or an older load kept. In
    // the second row, for example, finding 'PushButton' would mean that the built-in copy was
    // added to the local file.
    const struct {
        bool main;
        bool local;
        const char16_t* found;
        const char16_t* absent;
    } cases[] = {
        {true, true, u"Main", u"Local"},
        {false, true, u"Local", u"PushButton"},
        {false, false, u"PushButton", u"Local"},
    };
    for (const auto& c : cases) {
        // Both files go first, so that each row starts from its own flags and not from what the
        // row before wrote.
        fs::remove(dir_ / "componentregistry.settings");
        fs::remove(dir_ / "componentregistry-local.settings");
        if (c.main) {
            std::ofstream(dir_ / "componentregistry.settings")
                << "<registry><component name=\"Main\" id=\"MainClip\"/></registry>";
        }
        if (c.local) {
            std::ofstream(dir_ / "componentregistry-local.settings")
                << "<registry><component name=\"Local\" id=\"LocalClip\"/></registry>";
        }
        ASSERT_EQ(registry_.Load(), 1);
        EXPECT_NE(registry_.Find(c.found), nullptr) << c.main << c.local;
        EXPECT_EQ(registry_.Find(c.absent), nullptr) << c.main << c.local;
    }

    // A file that cannot be read adds nothing and is no success.
    registry_.Clear();
    // Unlike Load, LoadFile does not fall back on another source. The Clear above is needed
    // because the last row left the built-in entries in place.
    EXPECT_EQ(registry_.LoadFile((registry_.Directory() + u"missing.settings").c_str()), 0);
    EXPECT_TRUE(registry_.Entries().empty());
}

TEST_F(ComponentRegistryTest, TheMarkupCompilerLoadsItForComponentHosts) {
    // What engine start-up asks of the markup compiler for hosts that place components.
    const MarkupCompiler* compiler = RegisteredMarkupCompiler();
    // The compiler is looked up, not created here, so this test needs the markup compiler to be
    // registered in the test program.
    ASSERT_NE(compiler, nullptr);
    const std::string folder = dir_.string() + "/";
    const std::u16string base(folder.begin(), folder.end());
    std::shared_ptr<ComponentRegistry> loaded = compiler->loadComponents(base);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->Find(u"PushButton"), nullptr);
    std::ofstream(dir_ / "componentregistry.settings")
        << "<registry version=\"7\"><component name=\"Knob\" id=\"KnobSymbol\"/></registry>";
    // The second call reads the folder again: the new file replaces the built-in entries, so the
    // first result was not kept for reuse.
    loaded = compiler->loadComponents(base);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Find(u"PushButton"), nullptr);
    EXPECT_NE(loaded->Find(u"knob"), nullptr);
}

}  // namespace
}  // namespace quenvar
