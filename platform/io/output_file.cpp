#include "platform/io/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/io/internal/file_replace_fault.h"

namespace procession {

namespace {

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr int kSuffixDigits = 12;

// The stem every temporary file of a write to `target` begins with; kSuffixDigits hex digits follow.
std::string TempStem(const std::string& target) { return "." + BaseName(target) + ".partial-"; }

// The target a write of `path` renames onto: `path` itself, or what a symbolic link there points at.
std::string FinalPath(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out = real;
  std::free(real);
  return out;
}

// Creates a new file of a name no file holds yet, beginning with `stem`. The kernel applies the
// umask to `mode`, as it does for any file the user's programs create.
int CreateUnique(const std::string& stem, unsigned mode, std::string& path) {
  static std::mt19937_64 names(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%0*llx", kSuffixDigits,
                  static_cast<unsigned long long>(names() & 0xFFFFFFFFFFFFull));
    path = stem + suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::atomic<int> replaceFault{0};

}  // namespace

namespace detail {
void SetFileReplaceFault(int error) { replaceFault.store(error, std::memory_order_relaxed); }
int FileReplaceFault() { return replaceFault.load(std::memory_order_relaxed); }
}  // namespace detail

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
  Abandon();
  path_ = path;
  error_.clear();
  size_ = 0;
  auto refuse = [&](const std::string& why) {
    error = "cannot write '" + path + "': " + why;
    return false;
  };
  if (path.empty()) return refuse("no file name");
  if (path.back() == '/') return refuse(std::strerror(EISDIR));
  finalPath_ = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return refuse(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode))
      return refuse("not a regular file (a pipe, a terminal or a device); name a file on disk instead");
    mode_ = st.st_mode & 07777;
    keepMode_ = true;
    // The user named the link: the new file replaces what it points at, and the link stays.
    finalPath_ = FinalPath(path);
  } else if (errno == ENOENT) {
    mode_ = 0666;
    keepMode_ = false;
  } else {
    return refuse(std::strerror(errno));
  }
  const int fd = CreateUnique(Folder(finalPath_) + "/" + TempStem(finalPath_), mode_, tempPath_);
  if (fd < 0) {
    tempPath_.clear();
    return refuse(std::strerror(errno));
  }
  fd_ = fd;
  if (keepMode_ && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
    const int e = errno;
    Abandon();
    return refuse(std::strerror(e));
  }
  return true;
}

void OutputFile::Fail(const char* what, int error) {
  if (error_.empty()) error_ = "cannot write '" + path_ + "': " + std::strerror(error) + " (" + what + ")";
}

// Appends at the end written so far; WriteAt never moves that end, so the two may be mixed.
bool OutputFile::Write(const void* data, size_t size) {
  if (!WriteAt(size_, data, size)) return false;
  size_ += size;
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0 || Failed()) return false;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write", errno);
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (fd_ < 0) {
    error = "cannot write '" + path_ + "': the file was not opened";
    return false;
  }
  if (!Failed() && ::fsync(fd_) != 0) Fail("flush to disk", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && !Failed()) Fail("close", errno);
  if (const int fault = detail::FileReplaceFault(); fault != 0 && !Failed()) Fail("rename into place", fault);
  if (!Failed() && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) Fail("rename into place", errno);
  if (Failed()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    error = error_;
    return false;
  }
  tempPath_.clear();
  // The rename is durable once the folder holding it is on disk too.
  if (const int folder = ::open(Folder(finalPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

int OutputFile::RemoveLeftovers(const std::string& path) {
  if (path.empty() || path.back() == '/') return 0;
  const std::string target = FinalPath(path);
  const std::string folder = Folder(target);
  const std::string stem = TempStem(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != stem.size() + kSuffixDigits || name.compare(0, stem.size(), stem) != 0) continue;
    if (name.find_first_not_of("0123456789abcdef", stem.size()) != std::string::npos) continue;
    const std::string leftover = folder + "/" + name;
    struct stat st {};
    if (::lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(leftover.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace procession
