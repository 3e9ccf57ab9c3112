#pragma once
// Files and the program folder. Paths are native (UTF-8 on Linux); file contents are bytes
// (GBK text with CR LF where the file is a text file). Failures are results: empty bytes, false.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/text/text.h"

namespace tessaly {

// The program folder of the services in force (core/services.h), without a trailing separator:
// the folder they were given (tests use a temporary one, the command line's --program-folder),
// else the folder TESSALY_PROGRAM_FOLDER names (tests, portable use), else default_program_folder().
Utf8 program_folder();
// The folder of the program file when that folder is writable and not an installed program's;
// otherwise the per-user data folder ($XDG_DATA_HOME/Tessaly, by default ~/.local/share/Tessaly,
// made when missing).
Utf8 default_program_folder();
// True for the folder of an installed program: the bin folder of the install prefix the program
// was built for, or any <prefix>/bin beside which an installation put <prefix>/share/tessaly (a
// package, or `cmake --install --prefix` elsewhere). A copy in any other folder, also one named
// "bin" (~/tools/bin), is a portable one and keeps its files beside itself. An installed program
// never writes beside itself, even when it could (run as root, or installed into the user's own
// prefix).
bool is_installed_folder(std::string_view folder);
// The folder of the running program file.
Utf8 executable_folder();
// program_folder() joined with the given relative parts ("伪原创生成配置", "原文本.txt").
Utf8 program_path(std::initializer_list<std::string_view> parts);
Utf8 join_path(std::string_view folder, std::string_view name);

Bytes read_file(const Utf8& path);
// A list or settings file the program reads: its bytes with every line break (LF, CR LF or a
// lone CR, as editors on any system save them) made CR LF, as the program writes its own.
Bytes read_line_file(const Utf8& path);
// Creates or truncates the file and writes the pieces one after another.
bool write_file(const Utf8& path, std::initializer_list<std::string_view> pieces);
bool write_file(const Utf8& path, std::string_view bytes);
// Writes the whole file beside its target and renames it over the target, so the file is
// either the old one or the new one, never half written; false (the old file untouched) when
// either step fails.
bool replace_file(const Utf8& path, std::string_view bytes);
bool replace_file(const Utf8& path, std::initializer_list<std::string_view> pieces);
// How replace_file went: NotOpened when no file could be made beside the target (a missing or
// read-only folder), NotWritten when the bytes or the rename did not go through. The target is
// untouched unless the result is Written.
enum class FileWrite { Written, NotOpened, NotWritten };
FileWrite replace_file_telling(const Utf8& path, std::string_view bytes);

// replace_file in two steps, for a writer that builds its bytes only once it knows the file can
// be made: the file beside the target is made at once, filled and renamed over the target by
// commit(). Gone again when commit() is never called or fails.
class WholeFile {
 public:
  explicit WholeFile(Utf8 path);
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // Once only.
  FileWrite commit(std::initializer_list<std::string_view> pieces);

 private:
  Utf8 path_, temp_;
  std::FILE* file_;
};

// A fault device for tests: while set, every write_file (and so replace_file) whose path
// contains `path_part` stops after `after_bytes` bytes and fails, as on a full disk, leaving
// what it wrote. Cleared with an empty path_part.
void set_write_fault(Utf8 path_part, size_t after_bytes = 0);
bool file_exists(const Utf8& path);
bool make_dir(const Utf8& path);  // one level; false when it exists or the parent is missing
// Makes the folder (one level) when it is missing, and in it each named file that is missing,
// empty. A file that is there is left exactly as it is. False when the folder or a file could
// not be made.
bool ensure_empty_files(const Utf8& folder, std::initializer_list<std::string_view> names);
// True when the file is missing or holds no bytes (without reading it).
bool file_is_empty(const Utf8& path);
bool move_file(const Utf8& from, const Utf8& to);
// Renames only when the target does not exist yet (never replaces a file).
bool rename_no_replace(const Utf8& from, const Utf8& to);

enum class FileMode { Read, Write, ReadWrite, Overwrite, Append, AppendReadWrite };

// An open file; closes itself. open_file() gives one that is not open() on failure.
class TextFile {
 public:
  TextFile() = default;
  explicit TextFile(std::FILE* f) : file_(f) {}
  TextFile(TextFile&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { close(); }

  bool is_open() const { return file_ != nullptr; }
  // Writes each text followed by CR LF.
  void write_line(std::initializer_list<std::string_view> texts);
  void write(std::string_view bytes);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

TextFile open_file(const Utf8& path, FileMode mode = FileMode::ReadWrite);

// The user's desktop folder when it exists, otherwise the program folder.
Utf8 desktop_folder();

}  // namespace tessaly
