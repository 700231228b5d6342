// The 8-bit forms of a project file's values. Every value is written XML-escaped and every unit
// from 0x80 on as a character reference, so the file is ASCII and reads the same whether it is
// taken as UTF-8 or Windows-1252 (from a file) or as Windows-1252 (an undo text).
#pragma once

#include <string>
#include <string_view>

namespace plotvane {

// Appends the value: '"', '&', '\'', '<', '>' as entities, units below 32 and from 0x80 on as
// "&#x..;" references (a surrogate pair as one reference to its character), the rest as the
// byte of the same value.
void AppendProjectValue(std::string& out, std::u16string_view value);
// Replaces every byte from 0x80 on of 8-bit Latin-1 text by its reference.
void AppendAsciiText(std::string& out, std::string_view latin1);
// The engine's data-set rows text (cells between U+001F; a U+001F inside a cell is already a
// reference) as the file writes it: AppendAsciiText with each cell between '"' instead, so that
// the file is well-formed XML (inner quotes are references too).
void AppendRowsText(std::string& out, std::string_view rows);

// The text between <dataset> and </dataset> as data-set text for the engine's loader: headers
// decoded whole; each cell decoded on its own and written back U+001F-quoted, so that quotes,
// commas and line breaks inside cells survive. Cells in '"' quotes (what is written, and what
// older files hold) are read the same way, as are header lines written as "&lt;...&gt;".
std::u16string DataSetTextFromProject(std::u16string_view raw);

// The sound file as the project file at `projectPath` (a full path) names it: relative to the
// project's folder when it lies in that folder or below it, so that the folder can be moved or
// shared with it; any other sound (another folder, an address, a relative name) whole. The
// folder is judged as the file system has it (device and inode), so a folder reached through a
// link counts whichever of its names the project or the sound was given by. Opened, a relative
// name is found from the project's folder.
std::u16string ProjectSoundPath(std::u16string_view sound, std::u16string_view projectPath);

// Whether a file name ends in ".pvp" in any case ("REGIONS.PVP" too): the names the window
// opens, lists and saves projects under, as its file chooser's filter lists them.
bool IsProjectFileName(std::u16string_view name);

}  // namespace plotvane
