#pragma once
// procession-author, the authoring command for level data:
//   validate FILE...       checks level files, level lists, beat sheets and grade tables; one line
//                          per problem, exit status 1 when there is any
//   update-ranges FILE...  recomputes the section ranges of level files and writes them back,
//                          keeping the order of keys and every other value
//   import SONG [--name NAME] [--difficulty easy|normal|hard] [--out DIR] [--replace]
//                          charts a level from a song and writes it into the songs folder
//                          (tools/import/song_import.h); a refused song writes nothing
// A level file is checked against the level list "levels.json" beside it (its position and the
// camera names) and against the game's sound category (its music).
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/io/data_file.h"

namespace procession {

// Runs the whole command (arguments without the program name); returns the exit status: 0 done,
// 1 a problem in some file, 2 a bad command line. With `errIsTerminal` an import draws its progress
// bar on `err`.
int RunAuthor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

namespace detail {
// JSON text of `value`: two-space indentation, objects of scalars and lists of scalars on one line
// when short. Numbers are written in their shortest form that reads back as the same double.
std::string DataText(const DataValue& value);
// Replaces `path` with `text` atomically: a temporary file beside it, flushed to disk, renamed over
// it, and the folder flushed. A read-only `path`, or one another write holds, is refused; temporary
// files an earlier write killed before its end left beside `path` are removed first. False with
// `error` set (one line) when any step fails; `path` is then untouched.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);
}  // namespace detail

}  // namespace procession
