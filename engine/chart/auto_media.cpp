// AutoMedia, AutoImage and AutoMovieClip: one element a data-set row, laid out by a cursor, and
// a script that copies the plain columns into each element's instance. Cells are data: they are
// XML-escaped in attributes and escaped as script strings in the script; only the value column
// of AutoMedia is markup.
#include <string>
#include <vector>

#include "engine/chart/auto_media_input.h"
#include "engine/core/compile_state.h"
#include "engine/core/data_set.h"
#include "engine/core/formatter.h"
#include "engine/core/markup_reader.h"
#include "engine/core/strings.h"
#include "engine/core/text_escape.h"
#include "engine/core/tokenizer.h"
#include "engine/core/variable_store.h"
#include "engine/markup/mml_attributes.h"
#include "engine/markup/script_tags.h"

namespace quenvar {
namespace {

// Limits in UTF-16 code units: the first for names, ids and placepoints, the second for image and
// movie sources, the third for angle, alpha and scale cells. Longer text is cut without a message.
constexpr std::size_t kTextUnits = 51;
constexpr std::size_t kSourceUnits = 519;
constexpr std::size_t kTransformUnits = 31;

// Each call formats into a buffer of 1200 units, and a result of zero or less adds nothing. The
// AutoMedia value, the extra attributes and the script are joined with += instead, and so do not
// pass through this buffer.
void Append(std::u16string& out, const char16_t* format, auto... args) {
    std::array<char16_t, 1200> buffer{};
    const int length = SPrintfW(buffer, format, args...);
    if (length > 0) out.append(buffer.data(), static_cast<std::size_t>(length));
}

std::u16string Cut(std::u16string text, std::size_t units) {
    if (text.size() > units) text.resize(units);
    return text;
}

bool IsOneOf(const std::u16string& name, std::initializer_list<const char16_t*> names) {
    for (const char16_t* candidate : names) {
        if (StrEqualNoCaseW(name.c_str(), candidate)) return true;
    }
    return false;
}

// The rows, columns and cells of the tag's data set.
class RowReader {
public:
    // Probes column numbers from 0 until the store gives no more. The names are read once, here,
    // while cells are fetched from the store at each call, so the store must outlive the reader.
    RowReader(VariableStore& store, const std::u16string& name) : store_(store), name_(name) {
        std::u16string column;
        for (int i = 0; store_.GetListItem(name_, i, column) == 1; ++i) columns_.push_back(column);
    }
    const std::vector<std::u16string>& Columns() const { return columns_; }
    // The cell, or nothing when it does not exist.
    std::optional<std::u16string> Cell(const char16_t* column, std::int32_t row) const {
        // Column names match without regard to case, and the store is then asked with the data
        // set's own spelling. A matching column without a cell in this row does not end the
        // search.
        for (const std::u16string& name : columns_) {
            if (StrEqualNoCaseW(name.c_str(), column)) {
                const char16_t* cell = GetDataSetItem(store_, name_, name, row);
                if (cell != nullptr) return std::u16string(cell);
            }
        }
        return std::nullopt;
    }
    // A missing cell and an empty one both give an empty string here; use Cell where the
    // difference matters.
    std::u16string Text(const char16_t* column, std::int32_t row, std::size_t units) const {
        return Cut(Cell(column, row).value_or(u""), units);
    }
    bool NonEmpty(const char16_t* column, std::int32_t row) const {
        const auto cell = Cell(column, row);
        return cell && !cell->empty();
    }
    // The value passes through float, the fallback included, so 0.1 comes back as about
    // 0.100000001. A missing cell gives the fallback, which lets calls nest: one column's number
    // serves as the fallback of another.
    double Number(const char16_t* column, std::int32_t row, double fallback) const {
        float value = static_cast<float>(fallback);
        if (const auto cell = Cell(column, row)) ParseFloatW(cell->c_str(), &value);
        return value;
    }
    // The first marker among the row's cells ("_newline" or, when allowed, "_here").
    std::u16string Marker(std::int32_t row, bool withHere) const {
        // A marker may stand in any column but must fill the whole cell, in any case of letters.
        // With withHere false, "_here" counts as ordinary data.
        for (const std::u16string& column : columns_) {
            const char16_t* cell = GetDataSetItem(store_, name_, column, row);
            if (cell == nullptr) continue;
            if (StrEqualNoCaseW(cell, u"_newline")) return u"_newline";
            if (withHere && StrEqualNoCaseW(cell, u"_here")) return u"_here";
        }
        return {};
    }

private:
    VariableStore& store_;
    std::u16string name_;
    std::vector<std::u16string> columns_;
};

// The cursor that moves from element to element.
struct LayoutCursor {
    double x = 0.0;
    double y = 0.0;
    // Elements written on the current line so far, compared with cols to decide when to wrap.
    int column = 0;
    bool first = true;
    // Set by a "_newline" row and kept until an element is written, so a row skipped in between
    // does not use it up.
    bool newline = false;
    // Zero turns wrapping off. When positive, it is tested before the newline flag, so marker rows
    // then do not change positions.
    int cols = 0;
    double dx = 0.0;
    double dy = 0.0;
    double lineStep = 0.0;

    // Chooses x and y separately, each by the first rule that applies: an absolute cell, a
    // positive step of the row's own, wrapping by cols, a newline marker, then the default step. A
    // row's own step also moves the first element, while the default step does not, so that layout
    // starts at 0,0.
    void Move(const RowReader& rows, std::int32_t row, double stepX, double stepY) {
        if (rows.NonEmpty(u"_x", row)) {
            x = rows.Number(u"_x", row, x);
        } else if (stepX > 0.0) {
            x += stepX;
        } else if (cols > 0) {
            // With cols 3, dx 100 and dy 50, the elements land at 0,0, 100,0 and 200,0; column is
            // then 3, so the fourth goes to 0,50.
            if (column >= cols) {
                x = 0.0;
            } else if (dx > 0.0 && !first) {
                x += dx;
            }
        } else if (newline) {
            // The flow's direction decides what a new line means. With only dx 100 and a line step
            // of 40, elements run across, and the marker moves the cursor to x 0 and y 40 further
            // down; with only dy they run down, and x advances by the line step while y returns to
            // 0.
            if (dx > 0.0) {
                x = 0.0;
            } else if (dy > 0.0) {
                x += lineStep;
            }
        } else if (dx > 0.0 && !first) {
            x += dx;
        }
        if (rows.NonEmpty(u"_y", row)) {
            y = rows.Number(u"_y", row, y);
        } else if (stepY > 0.0) {
            y += stepY;
        } else if (cols > 0) {
            if (column >= cols) y += dy;
        } else if (newline) {
            if (dy > 0.0) {
                y = 0.0;
            } else if (dx > 0.0) {
                y += lineStep;
            }
        } else if (dy > 0.0 && !first) {
            y += dy;
        }
    }
    void Written() {
        // After a wrap the count restarts at 1, not 0, because the element just written is already
        // the first of its new line.
        column = cols > 0 && column >= cols ? 1 : column + 1;
        first = false;
        newline = false;
    }
};

}  // namespace

// Turns the rows into markup, adds a script for the plain columns and hands the text to
// CompileGenerated. Mode 1 writes tags named by the rows; other modes write Place, Image and
// movieclip tags, where mode 2 also accepts defaultsrc and mode 3 takes the _src column as a movie
// instead of an image.
int AutoMediaInput::ParseAutoMedia(int mode) {
    MarkupReader& reader = Reader();
    VariableStore& store = State()->Variables();
    const auto attribute = [&](const char16_t* name, std::size_t units) {
        return Cut(reader.GetAttribute(name).value_or(u""), units);
    };
    std::u16string markup;
    const std::u16string dataSet = attribute(u"dataset", kTextUnits);
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::u16string name;
    if (dataSet.empty()) {
        ReportMessage(kMsgAutoMediaNeedsDataSet);
    } else if (ParseDataSetRange(store, dataSet, first, last, &name) != 1 || last < first) {
        ReportMessage(kMsgAutoMediaDataSetNotFound);
    } else {
        const RowReader rows(store, name);
        LayoutCursor cursor;
        ReadIntAttribute(reader, u"cols", cursor.cols);
        std::int32_t lineStep = 0;
        ReadIntAttribute(reader, u"newline", lineStep);
        cursor.lineStep = lineStep;
        float number = 0.0f;
        // The presence of defaultdx alone rules out dx: if its text does not parse, the step stays
        // 0 and dx is not tried. In mode 1 a plain dx is ignored. The y step below follows the
        // same rules.
        if (const auto text = reader.GetAttribute(u"defaultdx")) {
            if (ParseFloatW(text->c_str(), &number)) cursor.dx = number;
        } else if (const auto dx = reader.GetAttribute(u"dx"); dx && mode != 1) {
            if (ParseFloatW(dx->c_str(), &number)) cursor.dx = number;
        }
        if (const auto text = reader.GetAttribute(u"defaultdy")) {
            if (ParseFloatW(text->c_str(), &number)) cursor.dy = number;
        } else if (const auto dy = reader.GetAttribute(u"dy"); dy && mode != 1) {
            if (ParseFloatW(dy->c_str(), &number)) cursor.dy = number;
        }
        const std::u16string placepointDefault = attribute(u"defaultplacepoint", kTextUnits);
        std::vector<std::u16string> instances;
        bool here = false;
        for (std::int32_t row = first; row <= last; ++row) {
            const std::u16string marker = rows.Marker(row, mode == 1);
            const std::string number = std::to_string(row);
            // Without an _instance cell the name comes from the data set and the row number, not
            // the position in the range: rows 4 to 6 of "sales" give sales_4, sales_5 and sales_6.
            const std::u16string instance =
                Cut(rows.Cell(u"_instance", row)
                        .value_or(name + u"_" + std::u16string(number.begin(), number.end())),
                    kTextUnits);
            // Pushed before any continue below, so that every row has an entry and the script loop
            // can index by row - first.
            instances.push_back(instance);
            if (marker == u"_newline") {
                cursor.newline = true;
                continue;
            }
            if (marker == u"_here") {
                // Stays set until an element is written, which then takes the cursor's present
                // position: with the cursor at 100,0 the next element also lands at 100,0, plus
                // its own offsets.
                here = true;
                continue;
            }
            const std::u16string placepoint = rows.NonEmpty(u"_placepoint", row)
                                                  ? rows.Text(u"_placepoint", row, kTextUnits)
                                                  : placepointDefault;
            if (mode == 1) {
                std::u16string tag = rows.Text(u"_tag", row, kTextUnits);
                if (tag.empty()) tag = reader.GetAttribute(u"defaulttag").value_or(u"text");
                // Reached only when defaulttag is present but empty, since a missing one gives
                // "text". The row is left out before the cursor moves, so it leaves no gap in the
                // layout.
                if (tag.empty()) {
                    ReportMessage(kMsgAutoMediaNoTag);
                    continue;
                }
                const std::u16string valueColumn =
                    reader.GetAttribute(u"valuecolumn").value_or(u"_value");
                std::u16string value = rows.Cell(valueColumn.c_str(), row).value_or(u"");
                if (value.empty()) value = reader.GetAttribute(u"defaultvalue").value_or(u"");
                std::u16string id = rows.Text(u"_id", row, kTextUnits);
                if (id.empty()) id = attribute(u"defaultid", kTextUnits);
                if (!here) {
                    cursor.Move(rows, row, rows.Number(u"_dx", row, 0.0),
                                rows.Number(u"_dy", row, 0.0));
                }
                // Offsets shift only this element, not the cursor. With the cursor at 100, an
                // offset of 5 and dx 50, this one stands at 105 and the next at 150, not 155.
                const double x = cursor.x + rows.Number(u"_offsetx", row, 0.0);
                const double y = cursor.y + rows.Number(u"_offsety", row, 0.0);
                // The escaped strings are temporaries that live to the end of the full expression,
                // so their c_str() pointers stay valid throughout the call.
                Append(markup, u"<%ls instance=\"%ls\" pos=\"%.2f,%.2f\"", XmlEscaped(tag).c_str(),
                       XmlEscaped(instance).c_str(), x, y);
                if (!id.empty()) Append(markup, u" id=\"%ls\"", XmlEscaped(id).c_str());
                if (!placepoint.empty()) {
                    Append(markup, u" placePoint=\"%ls\"", XmlEscaped(placepoint).c_str());
                }
                // Holds whole attributes, quotes included, so it is joined unescaped; the space
                // parts it from the attribute before it.
                if (const auto extra = reader.GetAttribute(u"defaultattributes");
                    extra && !extra->empty()) {
                    markup += u" " + *extra;
                }
                // An underscore column outside this list becomes an attribute without its
                // underscore: _color with the cell "ff0000" adds color="ff0000". Empty cells add
                // nothing, which leaves the tag's own default in force.
                for (const std::u16string& column : rows.Columns()) {
                    if (column.empty() || column[0] != u'_' ||
                        IsOneOf(column, {u"_tag", u"_value", u"_id", u"_placepoint", u"_x", u"_y",
                                         u"_dx", u"_dy", u"_offsetx", u"_offsety"})) {
                        continue;
                    }
                    const auto cell = rows.Cell(column.c_str(), row);
                    if (!cell || cell->empty()) continue;
                    Append(markup, u" %ls=\"%ls\"", XmlEscaped(column.substr(1)).c_str(),
                           XmlEscaped(*cell).c_str());
                }
                if (!value.empty()) {
                    markup += u">" + value + u"</" + XmlEscaped(tag) + u">";
                } else {
                    markup += u"/>";
                }
            } else {
                // The row's own _id and _symbol come before the tag's defaultid and defaultsymbol,
                // and the first that is not empty is used.
                std::u16string id = rows.Text(u"_id", row, kTextUnits);
                if (id.empty()) id = rows.Text(u"_symbol", row, kTextUnits);
                if (id.empty()) id = attribute(u"defaultid", kTextUnits);
                if (id.empty()) id = attribute(u"defaultsymbol", kTextUnits);
                std::u16string image = rows.Text(u"_imagesrc", row, kSourceUnits);
                if (image.empty()) image = attribute(u"defaultimagesrc", kSourceUnits);
                if (mode == 2 && reader.GetAttribute(u"defaultsrc") && image.empty()) {
                    image = attribute(u"defaultsrc", kSourceUnits);
                }
                std::u16string movie = rows.Text(u"_moviesrc", row, kSourceUnits);
                if (movie.empty()) movie = attribute(u"defaultmoviesrc", kSourceUnits);
                // A filled _src cell replaces whatever the more specific column or the defaults
                // gave, so it wins over _imagesrc, or over _moviesrc in mode 3.
                if (rows.NonEmpty(u"_src", row)) {
                    (mode == 3 ? movie : image) = rows.Text(u"_src", row, kSourceUnits);
                }
                // One source of the three is enough. A row with none is reported and skipped
                // before the cursor moves.
                if (id.empty() && image.empty() && movie.empty()) {
                    ReportMessage(kMsgAutoMediaNoSource);
                    continue;
                }
                const double width = rows.Number(u"_width", row, rows.Number(u"_srcwidth", row, 0));
                const double height =
                    rows.Number(u"_height", row, rows.Number(u"_srcheight", row, 0));
                cursor.Move(rows, row, rows.Number(u"_dx", row, rows.Number(u"_srcdx", row, 0)),
                            rows.Number(u"_dy", row, rows.Number(u"_srcdy", row, 0)));
                const auto text = [&](const char16_t* column, const char16_t* fallback) {
                    // Cells stay text and are not checked as numbers. They are cut before
                    // escaping, so that the cut cannot fall inside an entity such as &amp;.
                    const std::u16string cell = rows.Text(column, row, kTransformUnits);
                    return XmlEscaped(cell.empty() ? fallback : cell);
                };
                const std::u16string angle = text(u"_angle", u"0");
                const std::u16string alpha = text(u"_alpha", u"100");
                const std::u16string scaleX = text(u"_scalex", u"1");
                const std::u16string scaleY = text(u"_scaley", u"1");
                const std::u16string inst = XmlEscaped(instance);
                const std::u16string point = XmlEscaped(placepoint);
                // A size is written only when both sides are positive; a width of 80 without a
                // height has no effect.
                const bool sized = width > 0.0 && height > 0.0;
                // The three tests are independent: a row with both an id and an image writes two
                // elements, at the same position and with the same instance name.
                if (!id.empty()) {
                    Append(markup,
                           u"<Place id=\"%ls\" pos=\"%.2f,%.2f\" scale=\"%ls,%ls\" angle=\"%ls\" "
                           u"alpha=\"%ls\" instance=\"%ls\" placepoint=\"%ls\"",
                           XmlEscaped(id).c_str(), cursor.x, cursor.y, scaleX.c_str(),
                           scaleY.c_str(), angle.c_str(), alpha.c_str(), inst.c_str(),
                           point.c_str());
                    if (sized) Append(markup, u" size=\"%.2f,%.2f\"", width, height);
                    markup += u"/>";
                }
                // This tag is given no scale, so _scalex and _scaley act only on the other two
                // kinds.
                if (!image.empty()) {
                    Append(markup, u"<Image src=\"%ls\" ", XmlEscaped(image).c_str());
                    if (sized) Append(markup, u"size=\"%.2f,%.2f\" ", width, height);
                    Append(markup,
                           u"pos=\"%.2f,%.2f\" angle=\"%ls\" alpha=\"%ls\" instance=\"%ls\" "
                           u"placepoint=\"%ls\"/>",
                           cursor.x, cursor.y, angle.c_str(), alpha.c_str(), inst.c_str(),
                           point.c_str());
                }
                if (!movie.empty()) {
                    Append(markup,
                           u"<movieclip src=\"%ls\" pos=\"%.2f,%.2f\" scale=\"%ls,%ls\" "
                           u"angle=\"%ls\" alpha=\"%ls\" instance=\"%ls\" placepoint=\"%ls\"",
                           XmlEscaped(movie).c_str(), cursor.x, cursor.y, scaleX.c_str(),
                           scaleY.c_str(), angle.c_str(), alpha.c_str(), inst.c_str(),
                           point.c_str());
                    if (sized) Append(markup, u" size=\"%.2f,%.2f\"", width, height);
                    markup += u"/>";
                }
            }
            // Counts the row once, however many tags it wrote, and also an element placed by
            // "_here", which therefore fills a column when cols is set.
            cursor.Written();
            here = false;
        }
        // Plain columns become variables of each element's instance.
        std::u16string script;
        // A second pass, so that the script follows all the elements whose instances it assigns
        // to.
        for (std::int32_t row = first; row <= last; ++row) {
            const std::u16string& instance = instances[static_cast<std::size_t>(row - first)];
            for (const std::u16string& column : rows.Columns()) {
                // Mode 1 leaves out each column that starts with an underscore. The other modes
                // leave out just the names listed, so there a column _tip still becomes a
                // variable.
                const bool layout =
                    mode == 1 ? !column.empty() && column[0] == u'_'
                              : IsOneOf(column, {u"_id", u"_imagesrc", u"_moviesrc", u"_instance",
                                                 u"_placepoint", u"_width", u"_height", u"_x",
                                                 u"_y", u"_dx", u"_dy", u"_angle", u"_alpha",
                                                 u"_scalex", u"_scaley"});
                if (layout) continue;
                const auto cell = rows.Cell(column.c_str(), row);
                // A missing cell leaves the variable unset, while an empty one assigns an empty
                // string. A cell 12 in column price gives sales_4.price = "12";
                if (!cell) continue;
                script += instance + u"." + column + u" = \"";
                AppendScriptLiteralText(script, *cell);
                script += u"\";";
            }
        }
        // Escaped a second time, as a whole: the first escaping keeps a cell inside its script
        // string, this one keeps the script inside its tag. The markup reader undoes the outer
        // layer first, so the order must not be swapped.
        if (!script.empty()) markup += u"<script>" + XmlEscaped(script) + u"</script>";
    }
    // After an error the clip is placed empty, as the generated text is then empty.
    return CompileGenerated(markup, u"*/<AutoMedia> MML", kMsgOutOfMemoryAutoMedia,
                            kMsgOutOfMemoryAutoMedia, kMsgAutoMediaCompile);
}

}  // namespace quenvar
