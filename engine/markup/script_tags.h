// The <Script>, <PublishVar>, <PublishDataSet> and <InjectData> tags: scripts compiled (or
// byte code taken as written) into frame actions, button event actions or a caller's script
// character; compile-time variables and data sets published into the movie as generated
// scripts; data sets handed to placed components through generated markup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quenvar {

class MmlMediaInput;
class ScriptBin;
class VariableStore;

// The SWF version scripts are made for: the floor of media.flash.version when it is a number of
// at least `minimum`; otherwise `minimum`, which the variable then takes.
std::int32_t ScriptTargetVersion(VariableStore& variables, std::int32_t minimum);

// The <Script> tag at the reader's cursor. Without `callerScript` the script becomes a frame
// action of the target clip, or an event action of the button being defined; with one, that
// script is filled and stays the caller's (it is compiled when its state is compiled
// afterwards). 0 only when the script cannot be made, registered or attached (the compile
// stops); every other failure is reported and gives 1. Inline content is skipped up to its
// "</script>".
int ParseScript(MmlMediaInput& input, ScriptBin* callerScript);

// <PublishVar> and <PublishDataSet>: the generated script becomes a frame action of the target
// clip (also inside a button). 1, or 0 after a failure (reported).
int PublishVar(MmlMediaInput& input);
int PublishDataSet(MmlMediaInput& input);
// The generated script texts; 1 when one is ready in `out`, 0 after a message.
int BuildPublishVarScript(MmlMediaInput& input, std::u16string& out);
int BuildPublishDataSetScript(MmlMediaInput& input, std::u16string& out);

// One assignment of <PublishVar>: the variable `name` (written as it stands in the list) into
// the indexed array `arrayName` at `index`, else into `namedArray` under its script name, else
// into a movie variable of that name. Nothing unless the variable exists and holds text.
void AppendPublishedVar(VariableStore& variables, std::u16string& out, std::u16string_view name,
                        std::u16string_view arrayName, std::u16string_view namedArray,
                        std::uint32_t index);
// One cell of <PublishDataSet>: into arrayName[row][column] or namedArray[row][columnName],
// creating the row's array with column 0; else into a movie variable named after the cell.
void AppendPublishedCell(VariableStore& variables, std::u16string& out,
                         std::u16string_view cellName, std::u16string_view columnName,
                         std::u16string_view arrayName, std::u16string_view namedArray,
                         std::uint32_t row, std::uint32_t column);

// <InjectData>: compiles the generated markup into the target clip at its current frame. 1,
// or 0 when that markup failed to compile.
int ParseInjectData(MmlMediaInput& input);
// The component's injection markup with its references replaced, or the default markup that
// publishes the data set and calls the component's "setDataProvider". 1 when ready.
int BuildInjectMarkup(MmlMediaInput& input, std::u16string& out);

// Registers the tags with the tag table.
void RegisterScriptTags();

// Appends the text as the inside of a double-quoted script string literal (quotes, backslashes
// and control characters escaped), as the publishing tags write chart data into scripts.
void AppendScriptLiteralText(std::u16string& out, std::u16string_view text);

}  // namespace quenvar
