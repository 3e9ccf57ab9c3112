// Content and text tools: rewriter, vocabulary, conversions, line-list and pattern tools.
#include "content/content_registry.h"

#include "content/conversions_page.h"
#include "content/line_tools_window.h"
#include "content/pattern_tools_window.h"
#include "content/rewriter_window.h"
#include "content/vocabulary_page.h"
#include "gui/tool_registry.h"

namespace tessaly {

// Registers twelve tools, one add call each, whose create factory comes from make_tool for the
// tool's class. The vocabulary and conversions entries give a page number and no window. The other
// ten give the class's kWindow with a title, a width and a height.
void register_content_tools(ToolRegistry& tools) {
  // Each button tuple holds a group name, a number, a button name and a caption. Under 分组框11 the
  // numbers used are 3 to 7, 9 and 10, and under 分组框26 they are 0 to 4; no number repeats within a
  // group.
  tools.add({.page = 3,
             .buttons = {{"分组框11", 7, "按钮5", "词汇综合生成"}},
             .create = make_tool<VocabularyPage>()});
  tools.add({.page = 8,
             .buttons = {{"分组框26", 4, "按钮7", "字体文本转换"}},
             .create = make_tool<ConversionsPage>()});
  // Window sizes are width then height, so the shuffle window opens at 379 by 440 and the widest,
  // the join window, at 721.
  tools.add({.window = ShuffleWindow::kWindow,
             .title = "关键词打散",
             .width = 379,
             .height = 440,
             .buttons = {{"分组框11", 3, "按钮关键词打散", "关键词打散"}},
             .create = make_tool<ShuffleWindow>()});
  tools.add({.window = KeywordSuffixWindow::kWindow,
             .title = "多文本加后缀",
             .width = 469,
             .height = 418,
             .buttons = {{"分组框11", 4, "按钮多文本", "关键词加后缀"}},
             .create = make_tool<KeywordSuffixWindow>()});
  tools.add({.window = DedupeWindow::kWindow,
             .title = "去重处理转拼音",
             .width = 476,
             .height = 447,
             .buttons = {{"分组框11", 5, "按钮去重处理", "去重转拼音"}},
             .create = make_tool<DedupeWindow>()});
  tools.add({.window = TrimWindow::kWindow,
             .title = "去首尾中间空",
             .width = 395,
             .height = 408,
             .buttons = {{"分组框11", 6, "按钮去首尾中间空格", "去首尾中间空格"}},
             .create = make_tool<TrimWindow>()});
  tools.add({.window = KeywordSeparatorWindow::kWindow,
             .title = "关键词处理小工具",
             .width = 386,
             .height = 320,
             .buttons = {{"分组框11", 9, "按钮关键词处理", "关键词正则处理"}},
             .create = make_tool<KeywordSeparatorWindow>()});
  tools.add({.window = RewriterWindow::kWindow,
             .title = "伪原创生成工具",
             .width = 407,
             .height = 450,
             .buttons = {{"分组框11", 10, "按钮伪原创生成工具", "伪原创生成工具"}},
             .create = make_tool<RewriterWindow>()});
  // From here the buttons sit in 分组框26, the group that also holds the conversions page's button at
  // number 4.
  tools.add({.window = RegexMatchWindow::kWindow,
             .title = "正则匹配",
             .width = 572,
             .height = 491,
             .buttons = {{"分组框26", 0, "按钮正则匹配", "正则匹配"}},
             .create = make_tool<RegexMatchWindow>()});
  tools.add({.window = JoinWindow::kWindow,
             .title = "批量一对一相加",
             .width = 721,
             .height = 459,
             .buttons = {{"分组框26", 1, "按钮3", "批量一对一相加"}},
             .create = make_tool<JoinWindow>()});
  tools.add({.window = TakeTextWindow::kWindow,
             .title = "批量取文本",
             .width = 415,
             .height = 423,
             .buttons = {{"分组框26", 2, "按钮批量取文本左边", "批量取文本左边"}},
             .create = make_tool<TakeTextWindow>()});
  tools.add({.window = BatchRenameWindow::kWindow,
             .title = "批量修改文件名",
             .width = 508,
             .height = 386,
             .buttons = {{"分组框26", 3, "按钮批量修改文件名", "批量修改文件名"}},
             .create = make_tool<BatchRenameWindow>()});
}

}  // namespace tessaly
