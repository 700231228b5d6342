// Late texts: defaults worked out on the first read of a name that is not stored.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/byte_buffer.h"
#include "engine/core/variable_store.h"

namespace quenvar {
namespace {

std::u16string Text(VariableStore& store, std::u16string_view name) {
    const char16_t* text = store.GetText(name);
    return text ? std::u16string(text) : u"<null>";
}

TEST(VariableLateText, WorkedOutOnceOnFirstReadAndOnlyWhenNotStored) {
    VariableStore store;
    int calls = 0;
    store.SetLateText(u"system.fontname", [&calls] {
        ++calls;
        return std::u16string(u"Arial");
    });
    EXPECT_TRUE(store.IsLateText(u"System.FontName"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Text(store, u"SYSTEM.fontname"), u"Arial");
    EXPECT_EQ(Text(store, u"system.fontname"), u"Arial");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(store.IsLateText(u"system.fontname"));

    // Expansion reads it like any other name.
    VariableStore expanding;
    expanding.SetLateText(u"late", [] { return std::u16string(u"value"); });
    ByteBuffer out;
    ASSERT_EQ(expanding.ExpandText(u"a {late} b", out, 0, 0), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.Data()), out.Position() / 2),
              u"a value b");

    // A value stored first wins, and the late text is never worked out.
    VariableStore stored;
    stored.SetLateText(u"name", [&calls] {
        ++calls;
        return std::u16string(u"late");
    });
    ASSERT_EQ(stored.SetText(u"name", u"set"), 1);
    EXPECT_FALSE(stored.IsLateText(u"name"));
    EXPECT_EQ(Text(stored, u"name"), u"set");
    EXPECT_EQ(calls, 1);

    // Removing a late name leaves it gone; copies carry late texts along.
    VariableStore removed;
    removed.SetLateText(u"name", [] { return std::u16string(u"late"); });
    VariableStore copy;
    ASSERT_EQ(copy.CopyFrom(removed), 1);
    EXPECT_EQ(removed.Remove(u"name"), 1);
    EXPECT_EQ(removed.Find(u"name"), nullptr);
    EXPECT_EQ(Text(copy, u"name"), u"late");
}

}  // namespace
}  // namespace quenvar
