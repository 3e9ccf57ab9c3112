/*
 * Gathers lines into a block, handed to the write callback once it holds block_bytes.
 */
#include "core/text/line_output.h"

#include "core/jobs/job.h"

namespace tessaly {

LineOutput::LineOutput(Job& job, Write write, size_t block_bytes)
    : job_(job), write_(std::move(write)), block_bytes_(block_bytes) {
  block_.reserve(block_bytes_ + 256);
}

void LineOutput::end_line() {
  block_ += "\r\n";
  ++lines_;
  // Checked before flushing: a stopped job unwinds leaving this block unwritten.
  job_.checkpoint();
  if (block_.size() >= block_bytes_) flush();
}

void LineOutput::flush() {
  if (block_.empty()) return;
  write_(block_);
  block_.clear();
}

}  // namespace tessaly
