/*
 * Builds the DNSPod page entirely out of the shared batch page. The constructor hands DnsBatchPage
 * one table that holds every widget name, caption, message and check. The base class then lays out
 * the login block, the domain and IP boxes, the record choices and the batch controls, and runs
 * them. To change this page, change a field of the table or change DnsBatchPage itself.
 */
#include "dns/dnspod_page.h"

#include "dns/dnspod_client.h"
#include "dns/dnspod_manager_window.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"

namespace tessaly {

// The table uses designated initializers, so C++ requires its fields in the order DnsBatchPage's
// options type declares them, and a new field must go at its declared place. start_checks lists
// RowsImported before LoggedIn. stopped is left empty, so this page gives no message of its own
// for a stopped batch. manager_window passes DnspodManagerWindow::kWindow, which ties the manager
// button to that window.
DnspodPage::DnspodPage(DnspodClient& console, QWidget* parent)
    : DnsBatchPage(
          {
              .console = &console,
              .frame = "分组框2",
              .login_group = QStringLiteral("dnspod帐号登录"),
              .email_label = QStringLiteral("dnspod邮箱："),
              .password_label = QStringLiteral("dnspod密码："),
              .email_box = "编辑框_DNSPod邮箱",
              .password_box = "编辑框_Dnspod密码",
              .login_button = "按钮_登陆DNSpod",
              .logout_button = "按钮_注销DNSpod",
              .login_succeeded = {QStringLiteral("登陆成功!"), kIconInformation, {}},
              .login_failed = {QStringLiteral("登陆失败!"), kIconError, {}},
              .login_incomplete = {QStringLiteral("请先填写dnspod邮箱和密码，再点登录。"),
                                   kIconInformation,
                                   {}},
              .domain_box = "编辑框_DNSPOD域名框",
              .domain_count = "编辑框dnspod域名个数",
              .domain_count_label = QStringLiteral("个数："),
              .ip_box = "编辑框dnspodIP框",
              .ip_count = "编辑框dnspodip个数",
              .ip_count_label = QStringLiteral("个数"),
              .hint_end = QStringLiteral("的数量相同。"),
              .import_button = "按钮dnspod导入域名",
              .list = "超级列表框_域名列表",
              .id_title = QStringLiteral("ID"),
              .clear_button = "按钮dnspod清除列表",
              .record_boxes = {{{DnsRecord::At, "选择框空解析", QStringLiteral("@解析")},
                                {DnsRecord::Www, "选择框www解析", QStringLiteral("www解析")},
                                {DnsRecord::Star, "选择框_泛解析", QStringLiteral("*解析")}}},
              .delay_box = "编辑框_dns延迟",
              .start_button = "按钮_开始添加",
              .pause_button = "按钮_暂停添加",
              .start_checks =
                  {
                      {DnsStartCheck::RowsImported,
                       {QStringLiteral("请导入域名+IP后再执行"), kIconInformation, QStringLiteral("提示")}},
                      {DnsStartCheck::LoggedIn,
                       {QStringLiteral("请先登录dnspod帐号后再执行"), kIconInformation,
                        QStringLiteral("提示")}},
                  },
              .finished = {QStringLiteral("Yes，全部添加成功！"), kIconInformation,
                           QStringLiteral("完成提示：")},
              .finished_with_failures =
                  [](int failed_rows, const std::string& failure_log) {
                    // Built after the batch from its numbers. QString::arg fills the lowest marker
                    // first, so 3 failed rows and a log at a.txt give
                    // "添加完毕，其中3个域名添加失败，失败记录见：a.txt". Swapping the two arg calls would put the path
                    // where the count belongs.
                    return DnsMessage{QStringLiteral("添加完毕，其中%1个域名添加失败，失败记录见：%2")
                                          .arg(failed_rows)
                                          .arg(from_path(failure_log)),
                                      kIconWarning, QStringLiteral("完成提示：")};
                  },
              .stopped = std::nullopt,
              .manager_button = "按钮批量管理",
              .manager_caption = QStringLiteral("dnspod域名管理"),
              .manager_window = DnspodManagerWindow::kWindow,
              .manager_refused = {QStringLiteral("请先登录dnspod帐号！"), kIconInformation,
                                  QStringLiteral("友情提示：")},
          },
          parent) {}

}  // namespace tessaly
