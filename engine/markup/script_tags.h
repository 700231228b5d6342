// The <Script>, <PublishVar>, <PublishDataSet> and <InjectData> tags.
#pragma once

namespace quenvar {

// Registers the tags with the tag table.
void RegisterScriptTags();

}  // namespace quenvar
