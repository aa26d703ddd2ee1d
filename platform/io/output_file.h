#pragma once
// A file the program writes for the user (a recording, a picture), whole or not at all: it is
// written under a temporary name beside its target and renamed onto the target only once every
// byte is on disk. Until then the target keeps what it held before; after a failure the
// temporary file is removed. A target that is not a regular file (a pipe, a terminal, a device)
// is refused rather than replaced.
#include <cstddef>
#include <cstdint>
#include <string>

namespace procession {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // abandons an uncommitted file
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file. False, with one line in `error` naming `path` and giving the
  // system's reason, when it cannot be made.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }
  // Appends bytes, or overwrites bytes already written at `offset`. The first failure is kept:
  // later writes do nothing and Commit reports it.
  bool Write(const void* data, size_t size);
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  bool Failed() const { return !error_.empty(); }
  uint64_t Size() const { return size_; }
  // Flushes the file to disk and renames it onto the target. False, with the one line, when
  // anything failed since Open; the target is then untouched.
  bool Commit(std::string& error);
  // Removes the temporary file; the target is untouched.
  void Abandon();
  const std::string& Path() const { return path_; }

  // Removes the temporary files a write of `path` killed before its end left beside the target
  // (through a symbolic link, beside what it points at); returns how many. The caller makes sure
  // no other write of `path` is under way.
  static int RemoveLeftovers(const std::string& path);

 private:
  void Fail(const char* what, int error);

  int fd_ = -1;
  std::string path_;       // the target as the user named it
  std::string finalPath_;  // where the rename goes: the target, through a symbolic link
  std::string tempPath_;
  std::string error_;
  uint64_t size_ = 0;
  unsigned mode_ = 0;
  bool keepMode_ = false;  // the target exists: the new file takes its permissions
};

}  // namespace procession
