/*
 * Keeps integer settings as members of one JSON object in memory and mirrors them to a file. A
 * store loads its file when built, answers reads from memory, and rewrites the whole file on a set
 * or an effective delete. A damaged file is renamed out of the way before defaults are used; if
 * that fails, saving is blocked so the file survives. The static Settings functions forward to an
 * installed store or to a default one, opened on first use at a path chosen from the override, the
 * environment and the home folder.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "platform/engine.h"

namespace procession {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Holds the whole parsed object, so members that are not ints survive a load and are written back
// with the rest.
struct SettingsStore::Values {
  Json members = Json::object();
  // Keys whose non-int value has been reported since the last read, so a key read every frame
  // warns once.
  mutable std::set<std::string, std::less<>> warned;
};

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes a descriptor on every path out of a function.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  // A negative descriptor means the open failed or Close has already run.
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  // Closes now and reports the error close gives, which can be the first sign of a lost write.
  int Close() {
    int rc = ::close(fd_);
    // Forgotten even when close fails: Linux has released the number by then, and a second close
    // could hit a descriptor opened since.
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A bare "settings.json" has an empty parent, which open and stat would reject, so it becomes ".".
fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Flushes a folder's entries (a rename or a new name in it) to disk; 0 or an errno value.
int SyncFolder(const fs::path& folder) {
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return errno;
  // The errno value is copied into the result before the destructor's close can change it.
  if (::fsync(dir.Get()) != 0) return errno;
  return 0;
}

// Creates the missing folders of `folder`, flushing each new name into its parent.
int MakeFolders(const fs::path& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  // Works from the top down by recursion: for a/b/c with just a present, b is made and flushed
  // into a, then c is made and flushed into b. The root is its own parent, which ends the climb.
  fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (int e = MakeFolders(parent)) return e;
  }
  // EEXIST is accepted because another process may create the folder between the stat and this
  // call.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  return SyncFolder(FolderOf(folder));
}

// Decides what Reload does: Missing means plain defaults, Bad means the file is moved aside, and
// NotAFile means it is left alone and saving is blocked.
enum class ReadResult { Ok, Missing, Bad, NotAFile };

ReadResult ReadWhole(const fs::path& file, std::string& text, std::string& why) {
  FileHandle in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) {
    int e = errno;
    // ENOTDIR means part of the path is a file, so nothing can exist at this place; a later save
    // reports it through MakeFolders.
    if (e == ENOENT || e == ENOTDIR) return ReadResult::Missing;
    if (e == EISDIR) {
      why = "it is a folder, not a file";
      return ReadResult::NotAFile;
    }
    why = "cannot be opened: " + ErrnoText(e);
    return ReadResult::Bad;
  }
  struct stat st;
  if (::fstat(in.Get(), &st) != 0) {
    why = "cannot be examined: " + ErrnoText(errno);
    return ReadResult::Bad;
  }
  // Linux opens a folder for reading without an error, so the type is checked on the open
  // descriptor, which is also the one read below.
  if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
    return ReadResult::NotAFile;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = "cannot be read: " + ErrnoText(errno);
      return ReadResult::Bad;
    }
    if (n == 0) break;
    // After a failed read the text may be partial; Reload parses it just for ReadResult::Ok.
    text.append(buffer, static_cast<size_t>(n));
  }
  return ReadResult::Ok;
}

// Renames `file` to the first free "<name>.bad-N" without ever replacing an existing file.
bool MoveAside(const fs::path& file, fs::path& aside, std::string& why) {
  for (int n = 1; n <= 1000; ++n) {
    fs::path candidate = file;
    candidate += ".bad-" + std::to_string(n);
    // The check and the rename are one atomic step. If .bad-1 exists this gives EEXIST and the
    // loop tries .bad-2.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      aside = candidate;
      SyncFolder(FolderOf(file));
      return true;
    }
    int e = errno;
    if (e == EEXIST) continue;
    // These three codes mean the flag is not supported here and lead to the hard link below; other
    // errors would recur with every name, so they end the search.
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) {
      why = ErrnoText(e);
      return false;
    }
    // The file system cannot rename without replacing: a hard link fails on an existing name too.
    if (::link(file.c_str(), candidate.c_str()) != 0) {
      if (errno == EEXIST) continue;
      why = ErrnoText(errno);
      return false;
    }
    ::unlink(file.c_str());
    aside = candidate;
    SyncFolder(FolderOf(file));
    return true;
  }
  why = "every name up to .bad-1000 is taken";
  return false;
}

// The unsigned case comes first because the library also counts unsigned numbers as integers, and
// a huge one would wrap when read as int64_t. 3000000000 is refused as above INT_MAX, -5 takes the
// second branch, and 1.0 is a float and refused. On false, out is left as it was.
bool ReadsAsInt(const Json& value, int& out) {
  if (value.is_number_unsigned()) {
    auto v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(INT_MAX)) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (value.is_number_integer()) {
    auto v = value.get<int64_t>();
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
  }
  return false;
}

// write may take just part of the text, so the loop goes on from what was accepted. On failure
// errno is left for the caller.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SettingsStore::SettingsStore(fs::path file) : path_(std::move(file)), values_(std::make_unique<Values>()) { Reload(); }

// Defined here because destroying the unique_ptr needs the complete Values type.
SettingsStore::~SettingsStore() = default;

// Starts from an empty object and lifted block, so values held in memory but not saved are
// dropped. A missing file leaves saving allowed, and the first save creates it.
void SettingsStore::Reload() {
  values_->members = Json::object();
  values_->warned.clear();
  writeBlocked_ = false;
  if (path_.empty()) return;

  std::string text, why;
  ReadResult read = ReadWhole(path_, text, why);
  if (read == ReadResult::Missing) return;
  if (read == ReadResult::NotAFile) {
    // Write ends in a rename onto this path, which could replace a device or pipe there.
    writeBlocked_ = true;
    Log::Warning("settings: cannot use " + path_.string() + " (" + why +
                 "); using the defaults, and settings will not be saved");
    return;
  }
  if (read == ReadResult::Ok) {
    try {
      Json parsed = Json::parse(text);
      if (parsed.is_object()) {
        values_->members = std::move(parsed);
        return;
      }
      // Text such as [1, 2] or 7 parses without an error but has no named members.
      why = "it holds no JSON object";
    } catch (const Json::parse_error& e) {
      why = text.empty() ? std::string("it is empty")
                         : "it is not valid JSON, damaged or cut short near byte " + std::to_string(e.byte);
    }
  }

  // Reached by both a failed read and unusable text.
  fs::path aside;
  std::string moveWhy;
  std::string line = "settings: " + path_.string() + " is unusable (" + why + "); using the defaults";
  if (MoveAside(path_, aside, moveWhy)) {
    line += ", the bad file is kept as " + aside.string();
  } else {
    // Without the block the next save would rename a new file over the sole copy of the damaged
    // one.
    writeBlocked_ = true;
    line += "; it could not be moved aside (" + moveWhy + "), so it stays in place and settings will not be saved";
  }
  Log::Warning(line);
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_->members.find(key);
  if (it == values_->members.end()) return defaultValue;
  int value = 0;
  if (ReadsAsInt(*it, value)) return value;
  // insert reports true just for a key not yet in the set, which limits the warning to one per key
  // until a reload or a SetInt.
  if (values_->warned.insert(std::string(key)).second) {
    Log::Warning("settings: \"" + std::string(key) + "\" in " + path_.string() + " holds " + it->dump() +
                 ", not an int; reading the default " + std::to_string(defaultValue));
  }
  return defaultValue;
}

// Uses the same test as GetInt, so true means GetInt returns the stored value and not the default.
// A member holding text or 2.5 counts as absent.
bool SettingsStore::HasInt(std::string_view key) const {
  auto it = values_->members.find(key);
  int value = 0;
  return it != values_->members.end() && ReadsAsInt(*it, value);
}

bool SettingsStore::SetInt(std::string_view key, int value) {
  try {
    // A key that JSON cannot hold (not UTF-8) would make every later write fail; refuse it alone.
    (void)Json(std::string(key)).dump();
  } catch (const Json::exception&) {
    Log::Error("settings: a key must be UTF-8 text; \"" + std::string(key) + "\" is not, so it was not set");
    return false;
  }
  // Replaces a member of any type. The new value stays in memory even if the write fails, so false
  // means not saved, not unset.
  values_->members[std::string(key)] = value;
  values_->warned.erase(std::string(key));
  return Write();
}

// Removes a member of any type. An absent key counts as success and leaves the disk untouched.
bool SettingsStore::DeleteKey(std::string_view key) {
  auto it = values_->members.find(key);
  if (it == values_->members.end()) return true;
  values_->members.erase(it);
  return Write();
}

// Writes a temporary file, flushes it, renames it over the old one and flushes the folder, in that
// order, so a reader or a crash finds either the old or the new contents whole.
bool SettingsStore::Write() {
  // A store without a path lives in memory, and its saves count as successful.
  if (path_.empty()) return true;
  const std::string where = "settings: could not save " + path_.string();
  if (writeBlocked_) {
    Log::Error(where + ": the unusable file there was not moved aside and is kept as it is");
    return false;
  }
  const std::string text = values_->members.dump(2) + "\n";
  const fs::path folder = FolderOf(path_);
  if (int e = MakeFolders(folder)) {
    Log::Error(where + ": cannot create the folder " + folder.string() + ": " + ErrnoText(e));
    return false;
  }

  // A fixed temporary name: one left by a crash is simply replaced by the next write.
  fs::path temp = path_;
  // Placed beside the target because rename cannot cross file systems.
  temp += ".tmp";
  ::unlink(temp.c_str());
  // With O_EXCL the open fails if something, even a symbolic link, has taken the name since the
  // unlink.
  FileHandle out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.Get() < 0) {
    Log::Error(where + ": cannot create " + temp.string() + ": " + ErrnoText(errno));
    return false;
  }
  auto fail = [&](const char* step, int error) {
    ::unlink(temp.c_str());
    Log::Error(where + ": " + step + ": " + ErrnoText(error));
    return false;
  };
  // errno is passed as an argument, so it is read before the unlink inside fail can overwrite it.
  if (!WriteAll(out.Get(), text)) return fail("writing the temporary file", errno);
  // Must come before the rename, or a power cut could leave the new name pointing at data that
  // never reached the disk.
  if (::fsync(out.Get()) != 0) return fail("flushing the temporary file", errno);
  if (int e = out.Close()) return fail("closing the temporary file", e);
  if (::rename(temp.c_str(), path_.c_str()) != 0) return fail("replacing the old file", errno);
  // The new file is already in place here; false says that the rename itself may not outlast a
  // power cut.
  if (int e = SyncFolder(folder)) {
    Log::Error(where + ": flushing the folder " + folder.string() + ": " + ErrnoText(e));
    return false;
  }
  return true;
}

fs::path ResolveSettingsPath(std::string_view overridePath, const char* environmentPath, const char* xdgDataHome,
                             const char* home) {
  // An empty variable counts as unset.
  auto given = [](const char* s) { return s != nullptr && *s != '\0'; };
  if (!overridePath.empty()) return fs::path(overridePath);
  if (given(environmentPath)) return fs::path(environmentPath);
  // Relative values of XDG_DATA_HOME are invalid and ignored, as the base-directory rules say.
  if (given(xdgDataHome) && fs::path(xdgDataHome).is_absolute())
    return fs::path(xdgDataHome) / "procession" / "settings.json";
  if (given(home)) return fs::path(home) / ".local" / "share" / "procession" / "settings.json";
  // An empty path makes the store keep its values in memory.
  return {};
}

namespace {

// current is borrowed, so whoever installs a store keeps it alive; defaultStore is owned.
struct Facade {
  fs::path overridePath;
  std::unique_ptr<SettingsStore> defaultStore;
  SettingsStore* current = nullptr;
};

Facade& TheFacade() {
  static Facade facade;
  return facade;
}

std::string AccountHome() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may give -1 for no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with found still null. pw_dir points into buffer and is copied
  // into the returned string before buffer goes.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

fs::path Settings::DefaultPath() {
  const std::string home = AccountHome();
  return ResolveSettingsPath(TheFacade().overridePath.native(), std::getenv("PROCESSION_SETTINGS"),
                             std::getenv("XDG_DATA_HOME"), home.c_str());
}

SettingsStore& Settings::Current() {
  Facade& f = TheFacade();
  if (f.current) return *f.current;
  if (!f.defaultStore) {
    fs::path path = DefaultPath();
    if (path.empty()) Log::Warning("settings: no home folder is known, so settings last only for this session");
    f.defaultStore = std::make_unique<SettingsStore>(std::move(path));
  }
  return *f.defaultStore;
}

// nullptr brings back the default store.
void Settings::SetCurrent(SettingsStore* store) { TheFacade().current = store; }

void Settings::SetFileOverride(fs::path path) {
  Facade& f = TheFacade();
  f.overridePath = std::move(path);
  // References to the default store obtained earlier from Current end here. A store installed with
  // SetCurrent stays in use.
  f.defaultStore.reset();  // reopened at the new place on next use
}

int Settings::GetInt(std::string_view key, int defaultValue) { return Current().GetInt(key, defaultValue); }
bool Settings::SetInt(std::string_view key, int value) { return Current().SetInt(key, value); }
bool Settings::HasInt(std::string_view key) { return Current().HasInt(key); }
bool Settings::DeleteKey(std::string_view key) { return Current().DeleteKey(key); }

}  // namespace procession
