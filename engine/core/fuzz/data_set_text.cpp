// Loads arbitrary bytes as data-set text (and as an XML data set), then exports and reloads the
// result and reads ranges, so that the loaders, the field reader and the export see any input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/data_set.h"
#include "engine/core/variable_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenvar;
    std::u16string text;
    // An odd first byte selects UTF-16 text, so that units above 0xFF are reached too.
    if (size > 0 && (data[0] & 1) != 0) {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    } else {
        text.assign(data, data + size);
    }

    VariableStore store;
    DataSetLoader loader(store);
    loader.LoadDataSetText(u"fz", text);
    loader.LoadXmlDataSet(u"xml", u"p", u"point#x=px,name", text);
    SetDataSetColumn(store, u"fz", u"extra", 1, text.substr(0, 256));

    std::u16string exported = DataSetHeaderText(store, u"fz") + u"\n";
    for (const char byte : DataSetRowsText(store, u"fz")) {
        exported.push_back(static_cast<unsigned char>(byte));
    }
    VariableStore again;
    DataSetLoader(again).LoadDataSetText(u"fz", exported);

    std::int32_t first = 0;
    std::int32_t last = 0;
    std::u16string name;
    ParseDataSetRange(store, text.substr(0, text.find(u'\n')), first, last, &name);
    ParseDataSetRange(store, u"fz[" + text.substr(0, 8) + u"]", first, last, &name);
    return 0;
}
