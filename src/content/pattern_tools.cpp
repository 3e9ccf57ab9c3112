/*
 * Backs three text and file tools. match_groups runs one search over the whole source and writes
 * one capture group per source line. separate_keywords turns every separator into a line break and
 * passes the result to dedupe_lines. rename_files gives each regular file in a folder a random
 * name, and rename_options_problem is the check to run before it. Each long loop calls
 * job.checkpoint, so a stop request is seen between items.
 */
#include "content/pattern_tools.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/patterns/pattern_matcher.h"
#include "core/patterns/random.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "core/text/text.h"

namespace tessaly {

GroupMatchResult match_groups(Job& job, std::string_view pattern, std::string_view source, int group) {
  GroupMatchResult result;
  // The source's line count fixes the output length: a 3-line source always yields 3 result lines,
  // each ending in CR LF, whatever the number of matches.
  result.lines = count_lines(source);
  PatternMatcher matcher;
  matcher.stop_with(job);
  if (!matcher.search(pattern, source)) {
    result.valid = false;
    result.error = matcher.error();
    return result;
  }
  // Match indices are 1-based; an index past the last match gives an empty group text, still
  // followed by CR LF.
  for (int i = 1; i <= result.lines; ++i) {
    job.checkpoint();
    result.text += matcher.group_text(i, group);
    result.text += "\r\n";
  }
  return result;
}

Text default_keyword_separators() {
  return gbk("，") + "|,|" + gbk("。") + "| |  |    |     |      |        ";
}

KeywordResult separate_keywords(Job& job, std::string_view text, std::string_view separators,
                                const ProgressReport& progress) {
  std::string work(text);
  for (const std::string& separator : split_text(separators, "|")) {
    job.checkpoint();
    // Empty pieces, such as those from a trailing "|" or "||", are skipped rather than used as
    // find texts.
    if (separator.empty()) continue;
    // Separators run in list order, so an earlier one can break up text a later one would have
    // matched.
    work = replace_text(work, separator, "\r\n", 1, kAll, true);
  }
  DedupeResult kept = dedupe_lines(job, work, progress);
  return KeywordResult{std::move(kept.text), kept.kept};
}

Utf8 rename_options_problem(const RenameOptions& options) {
  if (options.folder.empty()) return "请先选择需要改名的文件夹";
  std::error_code ec;
  if (!std::filesystem::is_directory(options.folder, ec)) return "文件夹不存在：" + options.folder;
  if (options.extension.find('/') != std::string::npos || options.extension.find('\\') != std::string::npos)
    return "文件名类型不能包含路径分隔符";
  // A zero length is accepted only with an extension, so the new name is never empty.
  if (options.name_length <= 0 && options.extension.empty()) return "文件名位数必须大于0";
  if (options.name_length > 200) return "文件名位数不能超过200";
  return {};
}

RenameResult rename_files(Job& job, const RenameOptions& options, const ProgressReport& progress) {
  namespace fs = std::filesystem;
  RenameResult result;
  std::vector<std::string> files;
  std::error_code ec;
  // The listing comes first, so renamed files are never met again.
  for (fs::directory_iterator it(options.folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) files.push_back(it->path().string());
  }
  result.total = static_cast<int>(files.size());
  if (progress) progress({0, result.total});
  constexpr int kAttempts = 20;
  for (const std::string& file : files) {
    job.checkpoint();
    bool done = false;
    // Up to 20 names are drawn per file; if every draw is taken, the file counts as failed.
    for (int attempt = 0; attempt < kAttempts && !done; ++attempt) {
      const std::string target =
          join_path(options.folder, random_alnum(options.name_length) + options.extension);
      if (file_exists(target)) continue;  // taken: draw another name
      done = rename_no_replace(file, target);
      if (!done && !file_exists(target)) break;  // failed for another reason (rights, name too long)
    }
    // Each file lands in exactly one counter, so after the last file renamed + failed equals
    // total.
    ++(done ? result.renamed : result.failed);
    if (progress) progress({result.renamed + result.failed, result.total});
  }
  return result;
}

}  // namespace tessaly
