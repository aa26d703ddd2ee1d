#pragma once
// The settings store: ints by key, kept in one small file that outlives the application.
//
// File format: a UTF-8 JSON object whose members are the keys, each holding an integer, written
// with one member per line and the keys sorted, for example
//   {
//     "level": 2
//   }
// A member whose value is not an integer in the range of int (2.5, "2", null, and 2.0 too, which
// is a fraction in JSON) reads as the caller's default, with one warning line, and is written
// back unchanged, so a hand edit is never thrown away.
//
// Where the file lives, first match wins:
//   1. the path given to Settings::SetFileOverride (the command line's option);
//   2. the environment variable PROCESSION_SETTINGS, a file path;
//   3. $XDG_DATA_HOME/procession/settings.json, when XDG_DATA_HOME is an absolute path;
//   4. $HOME/.local/share/procession/settings.json (the account's home when HOME is unset).
//
// Every write replaces the whole file atomically and durably: the new text goes to a temporary file
// in the same folder, which is flushed to disk, renamed over the old file, and the folder is flushed
// too. A crash at any moment leaves either the old or the new file whole. A symbolic link is followed:
// its target is replaced and the link stays. Running copies of the game take turns on a lock on the
// folder, and each save lays the keys this copy set or deleted over the file's current contents, so
// no copy loses another's keys.
//
// A missing file (or an empty one) means defaults. A file that cannot be read (permissions, an I/O
// error, not a regular file) means defaults for this run, one warning, and no saves: the file is not
// touched. A file read whole that is not a settings file means defaults plus one warning; at the usual
// place the bad file is moved aside under a name that no file holds yet ("settings.json.bad-1", "-2",
// ...), never overwritten, while a file the player named (command line or environment) is left where
// it is and never written.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace procession {

// Named: the player chose the file, so a bad one is theirs and is never moved or replaced.
enum class SettingsOrigin { Default, Named };

class SettingsStore {
 public:
  // Reads `file` at once. An empty path keeps the values in memory only.
  explicit SettingsStore(std::filesystem::path file, SettingsOrigin origin = SettingsOrigin::Default);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // The stored int, or `defaultValue` when the key is absent or holds no int.
  int GetInt(std::string_view key, int defaultValue) const;
  bool HasInt(std::string_view key) const;
  // Sets the value and writes the file. On a failed write the value is still held for this
  // session (and tried again at the next save), the file keeps its last good contents, an error
  // line names the cause, and the result is false. A failed flush of the folder after the new file
  // is in place is only a warning.
  bool SetInt(std::string_view key, int value);
  bool DeleteKey(std::string_view key);
  // Raises each key to its value unless it already holds at least as much, in one write. At the
  // save the larger of this value and the one the file holds by then is kept, so a value another
  // running copy raised meanwhile is never lowered. True when nothing needed raising; otherwise as
  // SetInt.
  bool RaiseInts(const std::vector<std::pair<std::string, int>>& values);

  // Reads the file again, dropping what is held in memory.
  void Reload();

  // Changes whenever a value this store gives may have changed (a set, a deletion, a reload); no
  // two stores of the process ever share one, so a reader that keeps what it derived from the
  // values tells a new store from the old by this number alone.
  uint64_t Revision() const { return revision_; }

 private:
  struct Values;
  bool Write();

  std::filesystem::path path_;
  SettingsOrigin origin_;
  std::unique_ptr<Values> values_;
  // Set when the file could not be read, is the player's and bad, or could not be moved aside:
  // writing would destroy it, so writes are refused.
  bool writeBlocked_ = false;
  uint64_t revision_ = 0;
};

// Where the settings file lives, from the four sources in order (see the top of this file). Each
// argument may be null or empty; the result is empty when no source gives a place.
std::filesystem::path ResolveSettingsPath(std::string_view overridePath, const char* environmentPath,
                                          const char* xdgDataHome, const char* home);

// $HOME, or the account's home folder from the password database when HOME is unset or empty;
// empty when neither is known.
std::string AccountHome();

// False with `error` set to one line when `file` exists and is not a settings file (a folder, or read
// whole and not a JSON object). A missing or unreadable file passes: the store copes with those.
bool CheckNamedSettingsFile(const std::filesystem::path& file, std::string& error);

// The current store, used by game code. It is opened on first use at the resolved path.
class Settings {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static bool SetInt(std::string_view key, int value);
  static bool HasInt(std::string_view key);
  static bool DeleteKey(std::string_view key);
  // The current store's Revision().
  static uint64_t Revision();

  // The command line's choice of file. Takes effect at once: the current default store is reopened
  // at the new place. An empty path clears the override.
  static void SetFileOverride(std::filesystem::path path);
  // Checks the file the command line or the environment names, if any, with CheckNamedSettingsFile;
  // a program refuses to start on a false result rather than run without the player's settings.
  static bool CheckNamedFile(std::string& error);
  // The path the default store opens, from the override and the process environment.
  static std::filesystem::path DefaultPath();

  static SettingsStore& Current();
  // A store of its own named `fileName` in the current store's folder, with the same guarantees
  // (its bad file is moved aside, as at the usual place); in memory only when the current store is.
  // It is reopened when the current store or the file override changes; the reference lasts until then.
  static SettingsStore& Beside(std::string_view fileName);
  // Makes `store` current (tests); nullptr returns to the default store. The caller keeps
  // `store` alive while it is current.
  static void SetCurrent(SettingsStore* store);
  // The store SetCurrent made current; null while the default store is. Kept by whoever swaps a
  // store in for a while, to put back what was there.
  static SettingsStore* ChosenCurrent();
};

}  // namespace procession
