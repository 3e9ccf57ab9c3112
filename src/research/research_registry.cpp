// Search-engine research: inclusion query, ping, keyword miner, collection, domain keyword
// mining, banned-word filter, English word tools, active URL push.
#include "research/research_registry.h"

#include "gui/tool_registry.h"
#include "research/banned_filter_window.h"
#include "research/collection_window.h"
#include "research/domain_mining_window.h"
#include "research/inclusion_page.h"
#include "research/keyword_miner_export_window.h"
#include "research/keyword_miner_page.h"
#include "research/ping_page.h"
#include "research/url_push_window.h"
#include "research/word_tools_window.h"

namespace tessaly {

// Each entry either puts a tool on a main-window page by number or gives it a window of its own,
// with a window id, a title and a fixed width and height. `create` builds the tool, and four of
// the entries here pass it the store service.
void register_research_tools(ToolRegistry& tools, store::StoreService& store_service) {
  // A `buttons` entry gives a group box name, a number, the button's object name and its caption.
  tools.add({.page = 2,
             .buttons = {{"分组框32", 2, "按钮9", "百度收录查询"}},
             .create = make_tool<InclusionPage>(store_service)});
  // Page 4 holds PingPage, whose constructor takes only a parent widget, so make_tool gets no
  // store service here.
  tools.add({.page = 4, .buttons = {{"分组框32", 3, "按钮8", "百度ping"}}, .create = make_tool<PingPage>()});
  tools.add({.page = 6,
             .buttons = {{"分组框11", 1, "按钮关键词挖掘机", "关键词挖掘机"}},
             .create = make_tool<KeywordMinerPage>()});
  tools.add({.window = CollectionWindow::kWindow,
             .title = "词库网-爱站网关键词采集",
             .width = 548,
             .height = 499,
             .buttons = {{"分组框11", 0, "按钮词库网采集", "词库/爱站网采集"}},
             .create = make_tool<CollectionWindow>()});
  // This entry has no `buttons` list, so no button is declared for it here. The same holds for the
  // word export window and the progress window below.
  tools.add({.window = MinerExportWindow::kWindow,
             .title = "挖掘关键词导出",
             .width = 380,
             .height = 142,
             .create = make_tool<MinerExportWindow>()});
  tools.add({.window = BannedFilterWindow::kWindow,
             .title = "百度违禁词过滤",
             .width = 654,
             .height = 490,
             .buttons = {{"分组框11", 8, "按钮6", "百度违禁词过滤"}},
             .create = make_tool<BannedFilterWindow>(store_service)});
  tools.add({.window = DomainMiningWindow::kWindow,
             .title = "域名批量挖掘关键词",
             .width = 780,
             .height = 517,
             .buttons = {{"分组框11", 2, "按钮爱站域名采集词", "域名挖掘关键词"}},
             .create = make_tool<DomainMiningWindow>(store_service)});
  tools.add({.window = WordExportWindow::kWindow,
             .title = "导出词",
             .width = 375,
             .height = 498,
             .create = make_tool<WordExportWindow>()});
  tools.add({.window = WordToolsWindow::kWindow,
             .title = "单词功能",
             .width = 416,
             .height = 458,
             .buttons = {{"分组框34", 0, "按钮单词功能", "英文单词生成"}},
             .create = make_tool<WordToolsWindow>()});
  // The progress window has an empty title and the smallest size in this list.
  tools.add({.window = ExportProgressWindow::kWindow,
             .title = "",
             .width = 400,
             .height = 70,
             .create = make_tool<ExportProgressWindow>()});
  tools.add({.window = UrlPushWindow::kWindow,
             .title = "百度主动推送",
             .width = 780,
             .height = 520,
             .buttons = {{"分组框32", 4, "按钮主动推送", "百度主动推送"}},
             .create = make_tool<UrlPushWindow>(store_service)});
}

}  // namespace tessaly
