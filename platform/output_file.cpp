/*
 * Writes a file so that its destination changes only when the whole content is ready. Open creates
 * a temporary file beside the destination, Write and WriteAt fill it, and Commit flushes it and
 * renames it into place. The first failure is kept in error_, stops further writing and makes
 * Commit delete the temporary file. Without a Commit, the destructor or the next Open discards it.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace procession {

namespace {

// The temporary file goes in this folder because rename cannot cross file systems. "a/b" gives
// "a", "b" gives "." and "/b" gives "/".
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

unsigned NewFileMode() {
  const mode_t mask = ::umask(0);  // read it the only way there is, and put it back at once
  ::umask(mask);
  // A mask of 022 gives 0644.
  return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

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
    // The rename puts a new file in the old one's place, so the old permission bits have to be
    // carried over.
    mode_ = st.st_mode & 07777;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // The user named the link: the new file replaces what it points at, and the link stays.
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        finalPath_ = real;
        std::free(real);
      }
    }
  } else if (errno == ENOENT) {
    mode_ = NewFileMode();
  } else {
    return refuse(std::strerror(errno));
  }
  std::string temp = Folder(finalPath_) + "/." + BaseName(finalPath_) + ".partial-XXXXXX";
  // mkstemp overwrites the X's in place, so it needs a writable, terminated buffer.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return refuse(std::strerror(errno));
  fd_ = fd;
  tempPath_ = name.data();
  // mkstemp creates the file with owner-only access; fchmod sets the exact mode, unaffected by the
  // umask.
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
    // Abandon makes system calls that can change errno.
    const int e = errno;
    Abandon();
    return refuse(std::strerror(e));
  }
  return true;
}

void OutputFile::Fail(const char* what, int error) {
  if (error_.empty()) error_ = "cannot write '" + path_ + "': " + std::strerror(error) + " (" + what + ")";
}

bool OutputFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || Failed()) return false;
  const auto* bytes = static_cast<const char*>(data);
  // A write may take only part of the data: if 6 of 10 bytes go out, the next round sends the
  // remaining 4.
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write", errno);
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    size_ += static_cast<uint64_t>(n);
  }
  return true;
}

// pwrite leaves the file position alone, so a later Write still continues where the last one
// ended; size_ is not changed here.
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
  // Flushed before the rename, so the final name does not come to refer to data that has not
  // reached the disk.
  if (!Failed() && ::fsync(fd_) != 0) Fail("flush to disk", errno);
  const int fd = fd_;
  // Cleared before closing, so that Abandon cannot close the same descriptor again.
  fd_ = -1;
  if (::close(fd) != 0 && !Failed()) Fail("close", errno);
  if (!Failed() && ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) Fail("rename into place", errno);
  if (Failed()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    error = error_;
    return false;
  }
  tempPath_.clear();
  return true;
}

// Can be called repeatedly, and does nothing after a Commit, which leaves both fields empty.
void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

}  // namespace procession
