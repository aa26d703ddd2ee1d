#include "platform/io/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/core/engine.h"
#include "platform/io/data_file.h"
#include "platform/io/internal/file_replace_fault.h"

namespace procession {

namespace fs = std::filesystem;

struct SettingsStore::Values {
  // The file's members as last read or written, merged with this copy's changes; sorted, as written.
  std::map<std::string, DataValue, std::less<>> members;
  // Keys this copy set (a value) or deleted (none) since its last save, laid over the file's current
  // contents at the next save so that another running copy's keys survive.
  std::map<std::string, std::optional<DataValue>, std::less<>> changed;
  // Keys whose non-int value has been reported since the last read, so a key read every frame
  // warns once.
  mutable std::set<std::string, std::less<>> warned;
  // Changed keys that only ever go up: the save keeps the file's value when it is larger.
  std::set<std::string, std::less<>> raised;
};

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes a descriptor on every path out of a function.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int Get() const { return fd_; }
  // Closes now and reports the error close gives, which can be the first sign of a lost write.
  int Close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Flushes a folder's entries (a rename or a new name in it) to disk; 0 or an errno value.
int SyncFolder(const fs::path& folder) {
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return errno;
  if (::fsync(dir.Get()) != 0) return errno;
  return 0;
}

// Creates the missing folders of `folder`, flushing each new name into its parent.
int MakeFolders(const fs::path& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (int e = MakeFolders(parent)) return e;
  }
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  return SyncFolder(FolderOf(folder));
}

// The file a path names after following every symbolic link on it, so a save replaces the link's
// target rather than the link. A dangling link names the file it would point to.
fs::path FollowLinks(const fs::path& file) {
  fs::path current = file;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
    fs::path target = fs::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target : FolderOf(current) / target;
  }
  return current;  // a loop: the write fails on it and says so
}

// Renames `file` to the first free "<name>.bad-N" without ever replacing an existing file.
bool MoveAside(const fs::path& file, fs::path& aside, std::string& why) {
  for (int n = 1; n <= 1000; ++n) {
    fs::path candidate = file;
    candidate += ".bad-" + std::to_string(n);
#ifdef RENAME_NOREPLACE  // a C library without renameat2 (the web build's) takes the link below
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      aside = candidate;
      SyncFolder(FolderOf(file));
      return true;
    }
    int e = errno;
    if (e == EEXIST) continue;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) {
      why = ErrnoText(e);
      return false;
    }
#endif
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

bool ReadsAsInt(const DataValue& value, int& out) {
  if (!value.IsNumber() || !value.integral || !std::isfinite(value.number)) return false;
  if (value.number < INT_MIN || value.number > INT_MAX) return false;
  out = static_cast<int>(value.number);
  return true;
}

bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<size_t>(length) > text.size()) return false;
    uint32_t cp = length == 1 ? byte : byte & (0x7Fu >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(length);
  }
  return true;
}

DataValue IntValue(int value) {
  DataValue v;
  v.kind = DataValue::Kind::Number;
  v.number = value;
  v.integral = true;
  v.text = std::to_string(value);
  return v;
}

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

// What a settings file at `file` holds. A zero-length file the player named reads as empty: it holds
// nothing to lose. At the usual place, where every write is whole, an empty file is a damaged one.
enum class FileRead { Ok, Missing, Unreadable, Invalid };
FileRead ReadSettingsFile(const fs::path& file, SettingsOrigin origin,
                          std::map<std::string, DataValue, std::less<>>& members, std::string& why) {
  DataValue root;
  DataFileStatus status = DataFileStatus::Ok;
  std::string error;
  if (ReadDataFile(file.string(), root, error, &status, OutOfRangeNumbers::Kept)) {
    if (!root.IsObject()) {
      why = "it holds no JSON object";
      return FileRead::Invalid;
    }
    members.clear();
    for (auto& [key, value] : root.members) members.insert_or_assign(key, std::move(value));
    return FileRead::Ok;
  }
  // The reader's line starts with the path; the store's own line names it already.
  const std::string prefix = file.string() + ": ";
  why = error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
  switch (status) {
    case DataFileStatus::Missing: return FileRead::Missing;
    case DataFileStatus::Unreadable: return FileRead::Unreadable;
    default: break;
  }
  std::error_code ec;
  if (fs::file_size(file, ec) == 0 && !ec) {
    if (origin == SettingsOrigin::Named) {
      members.clear();
      why.clear();
      return FileRead::Ok;
    }
    why = "it is empty";
  }
  return FileRead::Invalid;
}

}  // namespace

SettingsStore::SettingsStore(fs::path file, SettingsOrigin origin)
    : path_(std::move(file)), origin_(origin), values_(std::make_unique<Values>()) {
  Reload();
}

SettingsStore::~SettingsStore() = default;

namespace {
// Process-wide, so that a store made after another never repeats one of its revisions.
std::atomic<uint64_t> nextRevision{1};
}  // namespace

void SettingsStore::Reload() {
  revision_ = nextRevision++;
  values_->members.clear();
  values_->changed.clear();
  values_->raised.clear();
  values_->warned.clear();
  writeBlocked_ = false;
  if (path_.empty()) return;

  std::string why;
  const FileRead read = ReadSettingsFile(path_, origin_, values_->members, why);
  if (read == FileRead::Ok || read == FileRead::Missing) return;
  if (read == FileRead::Unreadable) {
    // Nothing is known of what the file holds, so it is neither replaced nor moved.
    writeBlocked_ = true;
    Log::Warning("settings: cannot read " + path_.string() + " (" + why +
                 "); using the defaults for this run, and settings will not be saved");
    return;
  }
  if (origin_ == SettingsOrigin::Named) {
    writeBlocked_ = true;
    Log::Warning("settings: " + path_.string() + " is not a settings file (" + why +
                 "); it is left as it is, the defaults are used, and settings will not be saved");
    return;
  }

  fs::path aside;
  std::string moveWhy;
  std::string line = "settings: " + path_.string() + " is unusable (" + why + "); using the defaults";
  if (MoveAside(path_, aside, moveWhy)) {
    line += ", the bad file is kept as " + aside.string();
  } else {
    writeBlocked_ = true;
    line += "; it could not be moved aside (" + moveWhy + "), so it stays in place and settings will not be saved";
  }
  Log::Warning(line);
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_->members.find(key);
  if (it == values_->members.end()) return defaultValue;
  int value = 0;
  if (ReadsAsInt(it->second, value)) return value;
  if (values_->warned.insert(std::string(key)).second) {
    Log::Warning("settings: \"" + std::string(key) + "\" in " + path_.string() + " holds " +
                 FormatDataText(it->second, DataLayout::OneLine) + ", not an int; reading the default " +
                 std::to_string(defaultValue));
  }
  return defaultValue;
}

bool SettingsStore::HasInt(std::string_view key) const {
  auto it = values_->members.find(key);
  int value = 0;
  return it != values_->members.end() && ReadsAsInt(it->second, value);
}

bool SettingsStore::SetInt(std::string_view key, int value) {
  // A key that is not UTF-8 would make the file unreadable as JSON; refuse it alone.
  if (!IsUtf8(key)) {
    Log::Error("settings: a key must be UTF-8 text; \"" + std::string(key) + "\" is not, so it was not set");
    return false;
  }
  values_->members.insert_or_assign(std::string(key), IntValue(value));
  values_->changed.insert_or_assign(std::string(key), IntValue(value));
  values_->warned.erase(std::string(key));
  revision_ = nextRevision++;
  return Write();
}

bool SettingsStore::DeleteKey(std::string_view key) {
  auto it = values_->members.find(key);
  if (it == values_->members.end()) return true;
  values_->members.erase(it);
  values_->changed.insert_or_assign(std::string(key), std::nullopt);
  revision_ = nextRevision++;
  return Write();
}

bool SettingsStore::RaiseInts(const std::vector<std::pair<std::string, int>>& values) {
  bool any = false;
  for (const auto& [key, value] : values) {
    if (!IsUtf8(key)) {
      Log::Error("settings: a key must be UTF-8 text; \"" + key + "\" is not, so it was not set");
      return false;
    }
    int held = 0;
    if (auto it = values_->members.find(key);
        it != values_->members.end() && ReadsAsInt(it->second, held) && held >= value)
      continue;
    values_->members.insert_or_assign(key, IntValue(value));
    values_->changed.insert_or_assign(key, IntValue(value));
    values_->raised.insert(key);
    values_->warned.erase(key);
    any = true;
  }
  if (!any) return true;
  revision_ = nextRevision++;  // as SetInt: readers see the raise even when the save below fails
  return Write();
}

bool SettingsStore::Write() {
  if (path_.empty()) return true;
  const std::string where = "settings: could not save " + path_.string();
  if (writeBlocked_) {
    Log::Error(where + ": the file there could not be used and is kept as it is");
    return false;
  }
  const fs::path target = FollowLinks(path_);
  const fs::path folder = FolderOf(target);
  if (int e = MakeFolders(folder)) {
    Log::Error(where + ": cannot create the folder " + folder.string() + ": " + ErrnoText(e));
    return false;
  }

  // Running copies of the game take turns: each reads the file as it is now, lays its own changes on
  // top and replaces it while holding the lock on the folder.
  FileHandle lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lock.Get() < 0 || ::flock(lock.Get(), LOCK_EX) != 0) {
    Log::Error(where + ": cannot lock the folder " + folder.string() + ": " + ErrnoText(errno));
    return false;
  }
  std::map<std::string, DataValue, std::less<>> merged;
  std::string why;
  switch (ReadSettingsFile(target, origin_, merged, why)) {
    case FileRead::Ok:
    case FileRead::Missing: break;
    case FileRead::Unreadable:
      Log::Error(where + ": the file there cannot be read now (" + why + "), so it is not replaced");
      return false;
    case FileRead::Invalid:
      if (origin_ == SettingsOrigin::Named) {
        Log::Error(where + ": it is no longer a settings file (" + why + ") and is kept as it is");
        return false;
      } else {
        // Damaged since it was read: kept beside, as at start-up, and this copy's values written.
        fs::path aside;
        std::string moveWhy;
        if (!MoveAside(target, aside, moveWhy)) {
          Log::Error(where + ": the file there is unusable (" + why + ") and could not be moved aside (" + moveWhy +
                     ")");
          return false;
        }
        Log::Warning("settings: " + target.string() + " was unusable (" + why + "); it is kept as " + aside.string());
        merged = values_->members;
      }
      break;
  }
  for (const auto& [key, value] : values_->changed) {
    int theirs = 0, ours = 0;
    if (auto it = merged.find(key); value && values_->raised.count(key) && it != merged.end() &&
                                    ReadsAsInt(it->second, theirs) && ReadsAsInt(*value, ours) && theirs > ours)
      continue;  // raised meanwhile by another copy: the larger value stays
    if (value)
      merged.insert_or_assign(key, *value);
    else if (auto it = merged.find(key); it != merged.end())
      merged.erase(it);
  }
  DataValue root;
  root.kind = DataValue::Kind::Object;
  for (const auto& [key, value] : merged) root.members.push_back(DataMember{key, value});
  const std::string text = FormatDataText(root) + "\n";

  // A fixed temporary name, safe under the lock: one left by a crash is replaced by the next write.
  fs::path temp = target;
  temp += ".tmp";
  ::unlink(temp.c_str());
  struct stat old;
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  FileHandle out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (out.Get() < 0) {
    Log::Error(where + ": cannot create " + temp.string() + ": " + ErrnoText(errno));
    return false;
  }
  auto fail = [&](const char* step, int error) {
    ::unlink(temp.c_str());
    Log::Error(where + ": " + step + ": " + ErrnoText(error));
    return false;
  };
  if (!WriteAll(out.Get(), text)) return fail("writing the temporary file", errno);
  if (::fsync(out.Get()) != 0) return fail("flushing the temporary file", errno);
  if (int e = out.Close()) return fail("closing the temporary file", e);
  if (const int fault = detail::FileReplaceFault()) return fail("replacing the old file", fault);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("replacing the old file", errno);
  values_->members = std::move(merged);
  revision_ = nextRevision++;  // another copy's keys may have come in
  values_->changed.clear();
  values_->raised.clear();
  values_->warned.clear();
  // The new file is in place and whole; only its survival of a power cut is in doubt.
  if (int e = SyncFolder(folder))
    Log::Warning("settings: saved " + path_.string() + ", but flushing the folder " + folder.string() +
                 " failed: " + ErrnoText(e));
  return true;
}

bool CheckNamedSettingsFile(const fs::path& file, std::string& error) {
  if (file.empty()) return true;
  std::map<std::string, DataValue, std::less<>> members;
  std::string why;
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    why = fs::is_directory(status) ? "it is a folder" : "it is not a regular file";
  } else if (ReadSettingsFile(file, SettingsOrigin::Named, members, why) != FileRead::Invalid) {
    return true;  // missing, fine, or unreadable: the store copes and says so
  }
  error = "settings: " + file.string() + " is not a settings file (" + why + "); it was left as it is";
  return false;
}

fs::path ResolveSettingsPath(std::string_view overridePath, const char* environmentPath, const char* xdgDataHome,
                             const char* home) {
  auto given = [](const char* s) { return s != nullptr && *s != '\0'; };
  if (!overridePath.empty()) return fs::path(overridePath);
  if (given(environmentPath)) return fs::path(environmentPath);
  // Relative values of XDG_DATA_HOME are invalid and ignored, as the base-directory rules say.
  if (given(xdgDataHome) && fs::path(xdgDataHome).is_absolute())
    return fs::path(xdgDataHome) / "procession" / "settings.json";
  if (given(home)) return fs::path(home) / ".local" / "share" / "procession" / "settings.json";
  return {};
}

namespace {

struct Facade {
  fs::path overridePath;
  std::unique_ptr<SettingsStore> defaultStore;
  SettingsStore* current = nullptr;
  // Bumped whenever the current store may change, so the stores beside it are reopened.
  uint64_t generation = 0;
  struct Sibling {
    uint64_t generation = 0;
    fs::path path;
    std::unique_ptr<SettingsStore> store;
  };
  std::map<std::string, Sibling, std::less<>> siblings;
};

Facade& TheFacade() {
  static Facade facade;
  return facade;
}

}  // namespace

std::string AccountHome() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

namespace {
// A path from the command line or the environment names a file the player chose, which is theirs.
SettingsOrigin NamedPathOrigin() {
  const char* env = std::getenv("PROCESSION_SETTINGS");
  return !TheFacade().overridePath.empty() || (env != nullptr && *env != '\0') ? SettingsOrigin::Named
                                                                               : SettingsOrigin::Default;
}
}  // namespace

bool Settings::CheckNamedFile(std::string& error) {
  if (NamedPathOrigin() != SettingsOrigin::Named) return true;
  return CheckNamedSettingsFile(DefaultPath(), error);
}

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
    f.defaultStore = std::make_unique<SettingsStore>(std::move(path), NamedPathOrigin());
  }
  return *f.defaultStore;
}

void Settings::SetCurrent(SettingsStore* store) {
  TheFacade().current = store;
  ++TheFacade().generation;
}

SettingsStore& Settings::Beside(std::string_view fileName) {
  SettingsStore& current = Current();
  Facade& f = TheFacade();
  const fs::path path = current.Path().empty() ? fs::path() : FolderOf(current.Path()) / fs::path(fileName);
  Facade::Sibling& sibling = f.siblings[std::string(fileName)];
  if (!sibling.store || sibling.generation != f.generation || sibling.path != path) {
    sibling.store.reset();  // the old one's file is closed before the new one reads it
    sibling.store = std::make_unique<SettingsStore>(path);
    sibling.generation = f.generation;
    sibling.path = path;
  }
  return *sibling.store;
}

SettingsStore* Settings::ChosenCurrent() { return TheFacade().current; }

void Settings::SetFileOverride(fs::path path) {
  Facade& f = TheFacade();
  ++f.generation;
  f.overridePath = std::move(path);
  f.defaultStore.reset();  // reopened at the new place on next use
}

int Settings::GetInt(std::string_view key, int defaultValue) { return Current().GetInt(key, defaultValue); }
bool Settings::SetInt(std::string_view key, int value) { return Current().SetInt(key, value); }
bool Settings::HasInt(std::string_view key) { return Current().HasInt(key); }
bool Settings::DeleteKey(std::string_view key) { return Current().DeleteKey(key); }
uint64_t Settings::Revision() { return Current().Revision(); }

}  // namespace procession
