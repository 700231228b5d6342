// <PublishVar> and <PublishDataSet>: compile-time variables and data sets carried into the movie
// as generated scripts of assignments.
//
// Values come from chart data, so everything taken from the store is written as an escaped
// string literal or reduced to an identifier: no value, cell or column name can end a literal
// or add a statement.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/core/char_case.h"
#include "engine/core/compile_state.h"
#include "engine/core/data_set.h"
#include "engine/core/data_set_fields.h"
#include "engine/core/formatter.h"
#include "engine/core/movie_dictionary.h"
#include "engine/core/reference_syntax.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_media_input.h"
#include "engine/markup/published_array_code.h"
#include "engine/markup/script_tags.h"
#include "engine/movie/movie_clip_bin.h"
#include "engine/script/script_compiler.h"

namespace quenvar {
namespace {

constexpr std::int32_t kPublishMinimumVersion = 5;
// Longest array and data-set name taken from an attribute, in units.
constexpr std::size_t kMaxAttributeNameUnits = 51;

void AppendNumber(std::u16string& out, std::uint32_t value) {
    std::array<char16_t, 16> text{};
    const int length = SPrintfW(text, u"%u", value);
    if (length > 0) out.append(text.data(), static_cast<std::size_t>(length));
}

}  // namespace

void AppendScriptLiteralText(std::u16string& out, std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    for (const char16_t c : text) {
        switch (c) {
            case u'"':
            case u'\'':
            case u'\\':
                out.push_back(u'\\');
                out.push_back(c);
                break;
            case u'\n':
                out.append(u"\\n");
                break;
            case u'\r':
                out.append(u"\\r");
                break;
            case u'\t':
                out.append(u"\\t");
                break;
            default:
                if (c < 0x20) {
                    out.append(u"\\x");
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
}

namespace {

// The name as a script identifier: every unit that cannot be part of one (".", "$", "[", "]"
// among them) becomes "_".
std::u16string ScriptForm(std::u16string_view name) {
    std::u16string form(name);
    for (char16_t& c : form) {
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !digit && c != u'_' && c < 0x80) c = u'_';
        if (c >= 0x80 && c < 0xA0) c = u'_';
    }
    return form;
}

// The text value of a published variable or cell: a reference of at most the variable-name
// length to an existing variable that holds text; null otherwise. A plain name (no reference
// marks, neither computed nor worked out late, as data-set cell names are) takes one lookup: a
// million cells cost a million lookups.
const char16_t* PublishedValue(VariableStore& variables, std::u16string_view name) {
    if (name.size() > kMaxVariableNameUnits) return nullptr;
    if (StripReferenceMarks(name) == name && !VariableStore::IsComputedName(name) &&
        !variables.IsLateText(name)) {
        if (!IsReferenceSyntax(name)) return nullptr;
        const VariableEntry* entry = variables.Find(name);
        return entry != nullptr ? entry->Text() : nullptr;
    }
    if (!variables.IsReference(name, 1)) return nullptr;
    variables.UpdateDynamicVariable(name);
    return variables.GetText(name);
}

void AppendValue(std::u16string& out, const char16_t* value) {
    AppendScriptLiteralText(out, value);
    out.append(u"\";");
}

// The trimmed attribute cut to the name length, or empty when absent.
std::u16string NameAttribute(MmlMediaInput& input, const char16_t* name) {
    std::u16string value = input.Reader().GetAttributeTrimmed(name).value_or(u"");
    if (value.size() > kMaxAttributeNameUnits) value.resize(kMaxAttributeNameUnits);
    return value;
}

// The indexed array the assignments go into (A), else the named one (N).
std::u16string ArrayNames(MmlMediaInput& input, std::u16string& namedArray) {
    std::u16string array = NameAttribute(input, u"array");
    namedArray = array.empty() ? NameAttribute(input, u"namedarray") : std::u16string();
    return array;
}

// "A=new Array();" for the array the assignments go into (A, else N, else none).
void AppendNewArray(std::u16string& out, const std::u16string& array,
                    const std::u16string& namedArray) {
    const std::u16string& target = array.empty() ? namedArray : array;
    if (!target.empty()) {
        out.append(target);
        out.append(u"=new Array();");
    }
}

// What a <PublishDataSet> asks for: the data set's rows [first, last], its columns, the array.
struct DataSetRequest {
    std::u16string dataSet;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::vector<std::u16string> columns;
    std::u16string array;
    std::u16string namedArray;
};

// The rows of the data set in [first, last] that hold at least one cell, in order. Rows without
// cells publish nothing, so a huge row count costs no more than the store's size.
std::vector<std::uint32_t> RowsWithCells(VariableStore& variables, std::u16string_view dataSet,
                                         std::int32_t first, std::int32_t last) {
    std::vector<std::uint32_t> rows;
    variables.ForEach([&](const VariableEntry& entry) {
        const std::u16string_view name = entry.Name();
        if (name.size() <= dataSet.size() + 1 || name[dataSet.size()] != u'$') return;
        for (std::size_t i = 0; i < dataSet.size(); ++i) {
            if (CharToLowerW(name[i]) != CharToLowerW(dataSet[i])) return;
        }
        const std::size_t dot = name.rfind(u'.');
        if (dot == std::u16string_view::npos || dot + 1 >= name.size()) return;
        std::uint32_t row = 0;
        for (const char16_t c : name.substr(dot + 1)) {
            if (c < u'0' || c > u'9' || row > 100000000u) return;
            row = row * 10 + static_cast<std::uint32_t>(c - u'0');
        }
        if (row >= static_cast<std::uint32_t>(first) && row <= static_cast<std::uint32_t>(last)) {
            rows.push_back(row);
        }
    });
    // Sorted once at the end: a tree of a million rows costs a node allocation each. Rows loaded
    // in order are found in order.
    if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// An empty script for generated code, or null after `makeFailed`.
std::unique_ptr<ScriptBin> NewPublishedScript(MmlMediaInput& input,
                                              const MarkupMessage& makeFailed) {
    auto script = std::make_unique<ScriptBin>();
    script->standaloneMark_ = 0;
    if (!script->SetCompileContext(input.State(), 0, nullptr)) {
        input.ReportMessage(makeFailed);
        return nullptr;
    }
    return script;
}

std::int32_t PublishedScriptVersion(MmlMediaInput& input) {
    return ScriptTargetVersion(input.State()->Variables(), kPublishMinimumVersion);
}

// Makes the script a frame action of the target clip.
int AttachPublishedScript(MmlMediaInput& input, std::unique_ptr<ScriptBin>& script,
                          const MarkupMessage& addFailed) {
    std::int32_t id = kDrawInternalId;
    if (input.Dictionary()->AddBin(script, 0, &id) != kAddBinAdded ||
        !input.TargetClip()->AddRefAtEnd(static_cast<std::uint32_t>(id))) {
        input.ReportMessage(addFailed);
        return 0;
    }
    return 1;
}

// Compiles a generated script and makes it a frame action of the target clip.
int AddPublishedScript(MmlMediaInput& input, const std::u16string& text,
                       const MarkupMessage& makeFailed, const MarkupMessage& addFailed) {
    std::unique_ptr<ScriptBin> script = NewPublishedScript(input, makeFailed);
    if (!script) return 0;
    if (CompileScript(*script, text.c_str(), PublishedScriptVersion(input)) < 0) return 0;
    return AttachPublishedScript(input, script, addFailed);
}

// Calls `visit(row, column, cellName)` for every cell the request may publish: the rows that
// hold cells in order, each in column order.
template <typename Visit>
void ForEachRequestedCell(VariableStore& variables, const DataSetRequest& request, Visit visit) {
    std::u16string cell;
    for (const std::uint32_t row :
         RowsWithCells(variables, request.dataSet, request.first, request.last)) {
        for (std::uint32_t c = 0; c < request.columns.size(); ++c) {
            if (AssignDataSetCellName(cell, request.dataSet, request.columns[c],
                                      static_cast<std::int32_t>(row))) {
                visit(row, c, std::u16string_view(cell));
            }
        }
    }
}

// The request of the tag at the cursor; 0 after a message.
int ReadDataSetRequest(MmlMediaInput& input, DataSetRequest& request) {
    const std::u16string name = NameAttribute(input, u"dataset");
    if (name.empty()) {
        input.ReportMessage(kMsgPublishDataSetName);
        return 0;
    }
    VariableStore& variables = input.State()->Variables();
    if (ParseDataSetRange(variables, name, request.first, request.last, &request.dataSet) != 1) {
        input.ReportMessage(kMsgPublishDataSetNotFound);
        return 0;
    }
    request.array = ArrayNames(input, request.namedArray);
    const int columnCount = variables.GetListLength(request.dataSet);
    for (int c = 0; c < columnCount; ++c) {
        std::u16string column;
        if (variables.GetListItem(request.dataSet, c, column) != 1) break;
        request.columns.push_back(std::move(column));
    }
    return 1;
}

// The generated script of the request.
void AppendDataSetScript(VariableStore& variables, const DataSetRequest& request,
                         std::u16string& out) {
    AppendNewArray(out, request.array, request.namedArray);
    ForEachRequestedCell(variables, request,
                         [&](std::uint32_t row, std::uint32_t column, std::u16string_view cell) {
                             AppendPublishedCell(variables, out, cell, request.columns[column],
                                                 request.array, request.namedArray, row, column);
                         });
}

// A data set published into an array with a plain script name: the code is written directly,
// the same bytes the compiler makes of the generated script.
int AddPublishedArrayCode(MmlMediaInput& input, const DataSetRequest& request) {
    std::unique_ptr<ScriptBin> script = NewPublishedScript(input, kMsgOutOfMemoryPublishDataSet1);
    if (!script) return 0;
    VariableStore& variables = input.State()->Variables();
    const bool indexed = !request.array.empty();
    PublishedArrayCode code(indexed ? request.array : request.namedArray);
    std::vector<std::string> keys;
    for (const std::u16string& column : request.columns) keys.push_back(ScriptTextUtf8(column));
    ForEachRequestedCell(variables, request,
                         [&](std::uint32_t row, std::uint32_t column, std::u16string_view cell) {
                             const char16_t* value = PublishedValue(variables, TrimBlanks(cell));
                             if (value == nullptr) return;
                             if (column == 0) code.NewRow(row);
                             if (indexed) {
                                 code.IndexedCell(row, column, value);
                             } else {
                                 code.NamedCell(row, keys[column], value);
                             }
                         });
    const std::uint32_t errors = code.Code().Errors();
    if ((errors & kAssemblerOutOfMemory) != 0) {
        input.ReportMessage(kMsgOutOfMemoryPublishDataSet1);
        return 0;
    }
    if ((errors & kAssemblerTooLarge) != 0) {
        // As the compiler reports a string past its Push record in the one-line script.
        script->ReportCompileMessage(kMessageError, 1, nullptr, "script too large");
        script->MarkCompileFailed();
        return 0;
    }
    const std::int32_t version = PublishedScriptVersion(input);
    std::uint32_t length = 0;
    const std::uint8_t* bytes = code.Code().Bytes(&length);
    script->targetVersion_ = version;
    if (!script->SetCompiledCode({}, {bytes, length}, version)) {
        input.ReportMessage(kMsgOutOfMemoryPublishDataSet1);
        return 0;
    }
    return AttachPublishedScript(input, script, kMsgOutOfMemoryPublishDataSet2);
}

}  // namespace

void AppendPublishedVar(VariableStore& variables, std::u16string& out, std::u16string_view name,
                        std::u16string_view arrayName, std::u16string_view namedArray,
                        std::uint32_t index) {
    name = TrimBlanks(name);
    const char16_t* value = PublishedValue(variables, name);
    if (value == nullptr) return;
    if (!arrayName.empty()) {
        out.append(arrayName);
        out.push_back(u'[');
        AppendNumber(out, index);
        out.append(u"]=\"");
    } else if (!namedArray.empty()) {
        out.append(namedArray);
        out.append(u"['");
        out.append(ScriptForm(name));
        out.append(u"']=\"");
    } else {
        out.append(ScriptForm(name));
        out.append(u"=\"");
    }
    AppendValue(out, value);
}

void AppendPublishedCell(VariableStore& variables, std::u16string& out,
                         std::u16string_view cellName, std::u16string_view columnName,
                         std::u16string_view arrayName, std::u16string_view namedArray,
                         std::uint32_t row, std::uint32_t column) {
    cellName = TrimBlanks(cellName);
    const char16_t* value = PublishedValue(variables, cellName);
    if (value == nullptr) return;
    const std::u16string_view array = arrayName.empty() ? namedArray : arrayName;
    if (array.empty()) {
        out.append(ScriptForm(cellName));
        out.append(u"=\"");
        AppendValue(out, value);
        return;
    }
    if (column == 0) {
        out.append(array);
        out.push_back(u'[');
        AppendNumber(out, row);
        out.append(u"] = new Array();");
    }
    out.append(array);
    out.push_back(u'[');
    AppendNumber(out, row);
    out.append(u"][");
    if (!arrayName.empty()) {
        AppendNumber(out, column);
    } else {
        out.push_back(u'\'');
        AppendScriptLiteralText(out, columnName);
        out.push_back(u'\'');
    }
    out.append(u"]=\"");
    AppendValue(out, value);
}

int BuildPublishVarScript(MmlMediaInput& input, std::u16string& out) {
    const std::u16string names = input.Reader().GetAttributeTrimmed(u"name").value_or(u"");
    if (names.empty()) {
        input.ReportMessage(kMsgPublishVarName);
        return 0;
    }
    std::u16string namedArray;
    const std::u16string array = ArrayNames(input, namedArray);
    AppendNewArray(out, array, namedArray);
    VariableStore& variables = input.State()->Variables();
    std::uint32_t index = 0;
    for (std::size_t start = 0;; ++index) {
        const std::size_t comma = names.find(u',', start);
        const std::u16string_view piece = std::u16string_view(names).substr(
            start, comma == std::u16string::npos ? std::u16string::npos : comma - start);
        AppendPublishedVar(variables, out, piece, array, namedArray, index);
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    return 1;
}

int BuildPublishDataSetScript(MmlMediaInput& input, std::u16string& out) {
    DataSetRequest request;
    if (!ReadDataSetRequest(input, request)) return 0;
    AppendDataSetScript(input.State()->Variables(), request, out);
    return 1;
}

int PublishVar(MmlMediaInput& input) {
    std::u16string text;
    if (!BuildPublishVarScript(input, text)) return 0;
    return AddPublishedScript(input, text, kMsgOutOfMemoryPublishVar1, kMsgOutOfMemoryPublishVar2);
}

int PublishDataSet(MmlMediaInput& input) {
    DataSetRequest request;
    if (!ReadDataSetRequest(input, request)) return 0;
    const std::u16string& array = request.array.empty() ? request.namedArray : request.array;
    if (IsPlainScriptName(array)) return AddPublishedArrayCode(input, request);
    std::u16string text;
    AppendDataSetScript(input.State()->Variables(), request, text);
    return AddPublishedScript(input, text, kMsgOutOfMemoryPublishDataSet1,
                              kMsgOutOfMemoryPublishDataSet2);
}

}  // namespace quenvar
