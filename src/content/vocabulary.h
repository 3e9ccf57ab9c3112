#pragma once
// Keyword vocabulary generation: place names joined with middle words and/or ending words,
// either a fixed number of random combinations per kind or every combination in list order.
#include <string_view>

#include "core/jobs/progress.h"
#include "core/text/text.h"

namespace tessaly {

class Job;

struct VocabularyOptions {
  // The four word lists (GBK items, as split_lines gives them; an empty item is a valid item).
  TextList provinces;
  TextList cities;
  TextList middles;
  TextList endings;
  // Which lists take part.
  bool use_provinces = true;
  bool use_cities = false;
  bool use_middles = true;
  bool use_endings = true;
  // Random mode draws `random_count` lines per combination kind; otherwise every combination.
  bool random_mode = false;
  int random_count = 1000;
  // Where the progress bar stands when the run starts (each run continues from there).
  int progress_position = 0;
};

// Receives the run's output in order.
class VocabularySink {
 public:
  virtual ~VocabularySink() = default;
  // One generated line, ending in CR LF.
  virtual void line(std::string_view gbk_line) = 0;
  // Where the bar stands: when a block starts (its total, with the position so far held within
  // it) and after each step of the block.
  virtual void progress(const Progress& bar) = 0;
};

// Runs every block the options select, in the fixed block order of the mode. Checks the job
// between items, so a stopped job ends between two lines.
void generate_vocabulary(Job& job, const VocabularyOptions& options, VocabularySink& sink);

}  // namespace tessaly
