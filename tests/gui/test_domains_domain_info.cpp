// The domain information query (window 9) through its controls, against the fake Chinaz pages:
// whois and IP runs, the pause captions, the status box and the four exports.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "core/http/endpoints.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "domains/domain_info_window.h"
#include "fakes/chinaz.h"
#include "fakes/fake_server.h"
#include "gui/gbk_qt.h"
#include "gui/line_box.h"
#include "gui/report_list.h"
#include "gui/support/gui_test.h"
#include "gui/worker_task.h"
#include "shell/main_window.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::fakes;
using namespace tessaly::test;

// Every case gets its own services, temporary folder, fake server and fake Chinaz pages, built in
// init() and torn down in cleanup().
class DomainInfoTest : public QObject {
  Q_OBJECT

  struct Window {
    MainWindow main;
    DomainInfoWindow* w;
    LineBox* domains;
    QPushButton* whois;
    QPushButton* pause;
    QPushButton* ip;
    ReportList* rows;
    // Opens the query window through the main window's toolbox button and looks up its controls by
    // object name.
    Window() {
      main.show();
      w = open_from_toolbox<DomainInfoWindow>(&main, "按钮域名批量查询");
      domains = control<LineBox>(w, "编辑框域名框");
      whois = control<QPushButton>(w, "按钮开始查询");
      pause = control<QPushButton>(w, "按钮暂停查询");
      ip = control<QPushButton>(w, "按钮查询解析IP");
      rows = control<ReportList>(w, "超级列表框1");
    }
    ~Window() { w->close(); }
    // Sets the delay box, in milliseconds, from a C string.
    void set_delay(const char* ms) { control<QLineEdit>(w, "编辑框延迟")->setText(QString::fromUtf8(ms)); }
    // Picks one of the export options and starts that export.
    void export_in(const char* radio) {
      click(control<QRadioButton>(w, radio));
      click(control<QPushButton>(w, "按钮开始导出"));
    }
  };

  // Pointers, so that init() can build these fresh for each case and cleanup() can destroy them in
  // a chosen order.
  std::unique_ptr<FreshServices<Services>> services_;  // each test's own
  std::unique_ptr<TempFolder> folder_;
  std::unique_ptr<FakeServer> server_;
  std::unique_ptr<FakeChinaz> chinaz_;
  // The HOME value from before init(), put back in cleanup().
  QByteArray home_;

  // Reads a file under the case's temporary folder, by a path relative to it.
  std::string file(const char* name) const { return read_file(folder_->path() + "/" + name); }

 private Q_SLOTS:
  void init() {
    services_ = std::make_unique<FreshServices<Services>>();
    folder_ = std::make_unique<TempFolder>();
    // Exports go to the program folder, so each case writes into its own temporary folder.
    services_->set_program_folder(folder_->path() + "/program");
    make_dir(folder_->path() + "/program");
    make_dir(folder_->path() + "/home");
    make_dir(folder_->path() + "/home/Desktop");
    home_ = qgetenv("HOME");
    // HOME points at a temporary home with a Desktop folder, so the desktop export lands inside
    // the temporary folder.
    qputenv("HOME", QByteArray::fromStdString(folder_->path() + "/home"));
    server_ = std::make_unique<FakeServer>();
    chinaz_ = std::make_unique<FakeChinaz>(*server_);
    // Sends both the whois and the IP queries to the fake server.
    point_endpoints({{"CHINAZ_WHOIS", server_.get()}, {"CHINAZ_IP", server_.get()}});
    chinaz_->set_whois("a.com", {.registrar = "Reg A",
                                 .name_servers = "ns1.a.com",
                                 .dns_servers = "dns1.a.com",
                                 .updated = "2024年01月02日",
                                 .created = "2001年02月03日",
                                 .expires = "2030年04月05日"});
    chinaz_->set_whois(
        "late-site.com",
        {.registrar = "Reg%41B", .name_servers = "ns.l", .dns_servers = "dns.l", .missing = 1});
    chinaz_->set_ip("a.com", "1.2.3.4");
    chinaz_->set_ip("late-site.com", "5.6.7.8");
  }
  void cleanup() {
    // The fake pages are dropped before the server they were built on.
    chinaz_.reset();
    server_.reset();
    qputenv("HOME", home_);
    // Checks that every worker has ended before the folder it may write to is removed.
    QVERIFY(workers_ended());
    folder_.reset();
    services_.reset();
  }

  void defaults_and_count() {
    Window x;
    QCOMPARE(x.w->windowTitle(), QStringLiteral("域名批量查询"));
    QCOMPARE(lines_of(x.domains).size(), 3);
    QCOMPARE(line_of(x.w, "编辑框1"), QStringLiteral("3"));
    QCOMPARE(line_of(x.w, "编辑框延迟"), QStringLiteral("2000"));
    QCOMPARE(x.whois->text(), QStringLiteral("开始查询"));
    QCOMPARE(x.pause->text(), QStringLiteral("暂停查询"));
    QCOMPARE(x.ip->text(), QStringLiteral("开始查询解析IP"));
    QVERIFY(control<QRadioButton>(x.w, "单选框1")->isChecked());
    const QStringList titles =
        sl({"域名", "注册商 | IP", "域名服务器", "dns服务器", "更新时间", "创建时间", "过期时间"});
    // Expected header widths in pixels for the seven columns, in column order.
    const int widths[] = {80, 100, 80, 70, 100, 100, 100};
    for (int c = 0; c < 7; ++c) {
      QCOMPARE(x.rows->report_model()->column_title(c), titles[c]);
      QCOMPARE(x.rows->header()->sectionSize(c), widths[c]);
    }
    // 按钮1 empties the domain box, and the count box drops to 0.
    click(control<QPushButton>(x.w, "按钮1"));
    QCOMPARE(x.domains->toPlainText(), QString());
    QCOMPARE(line_of(x.w, "编辑框1"), QStringLiteral("0"));
  }

  void whois_run_statuses_rows_and_exports() {
    HookRecorder hooks;
    Window x;
    // Exports before any query write empty files.
    x.export_in("单选框2");
    // An export before any query writes an empty file and still reports "导出完成".
    QCOMPARE(file("program/所有域名.txt"), std::string());
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("导出完成")});

    paste(x.domains, QStringLiteral("a.com\nfree.cn\nlate-site.com"));
    // No delay between domains keeps the run short.
    x.set_delay("0");
    click(x.whois);
    QCOMPARE(x.whois->text(), QStringLiteral("停止查询"));
    QVERIFY(wait_until_idle(x.w, 20000));
    QCOMPARE(x.whois->text(), QStringLiteral("开始查询"));
    QCOMPARE(hooks.message_texts().last(), QStringLiteral("查询完毕"));
    QCOMPARE(hooks.messages.back().caption, QStringLiteral("友情提示"));
    QCOMPARE(hooks.messages.back().flags, MessageFlags{});
    // late-site.com was asked for twice because its first page lacked the whois block.
    QCOMPARE(chinaz_->whois_requests("late-site.com"), 2);  // its first page lacked the whois block

    QCOMPARE(row_of(x.rows, 0, 7), sl({"a.com", "Reg A", "ns1.a.com", "dns1.a.com", "2024年01月02日",
                                       "2001年02月03日", "2030年04月05日"}));
    // An unregistered domain fills only the registrar column with "该域名未被注册".
    QCOMPARE(row_of(x.rows, 1, 7), sl({"free.cn", "该域名未被注册", "", "", "", "", ""}));
    QCOMPARE(row_of(x.rows, 2, 7)[1], QStringLiteral("RegAB"));  // the page's own %41 decoded too
    QCOMPARE(lines_of(control<LineBox>(x.w, "编辑框提示框")),
             sl({"正在访问域名-a.com -正在加载中..请勿关闭。", "域名：a.com访问成功。。。",
                 "域名：a.com是注册好的域名哦。", "正在访问域名-free.cn -正在加载中..请勿关闭。",
                 "域名：free.cn是未注册的域名。", "正在访问域名-late-site.com -正在加载中..请勿关闭。",
                 "域名：late-site.com访问成功。。。", "域名：late-site.com是注册好的域名哦。"}));

    save_screenshot(x.w, "window09_run");
    x.export_in("单选框1");
    // The error export writes one CRLF line for each row: the name for an error row, an empty line
    // otherwise, so free.cn sits between two empty lines.
    QCOMPARE(file("program/错误域名.txt"), std::string("\r\nfree.cn\r\n\r\n"));
    x.export_in("单选框2");
    // The full export numbers each row and labels every field, with empty fields left blank
    // between their labels, encoded as GBK.
    QCOMPARE(
        file("program/所有域名.txt"),
        gbk("1-域名-a.com-注册商-Reg "
            "A-域名服务器-ns1.a.com-DNS服务器-dns1.a.com-更新时间-2024年01月02日-创建时间-"
            "2001年02月03日-过期时间-2030年04月05日\r\n"
            "2-域名-free.cn-注册商-该域名未被注册-域名服务器--DNS服务器--更新时间--创建时间--过期时间-\r\n"
            "3-域名-late-site.com-注册商-RegAB-域名服务器-ns.l-DNS服务器-dns.l-更新时间--创建时间--过期时间-"
            "\r\n"));
    x.export_in("单选框3");
    QCOMPARE(file("program/域名-dns.txt"), gbk("1-域名-a.com-DNS服务器-dns1.a.com\r\n2-域名-free.cn-"
                                               "DNS服务器-\r\n3-域名-late-site.com-DNS服务器-dns.l\r\n"));
    // This export goes to the desktop folder of HOME, not to the program folder.
    click(control<QPushButton>(x.w, "按钮导出域名和IP"));
    QCOMPARE(file("home/Desktop/域名-IP.txt"),
             gbk("a.com-Reg A\r\nfree.cn-该域名未被注册\r\nlate-site.com-RegAB\r\n"));
    QCOMPARE(hooks.message_texts().last(), QStringLiteral("导出完成"));

    // A second whois run over a shorter list overwrites rows in place; exports follow its count.
    paste(x.domains, QStringLiteral("free.cn"));
    click(x.whois);
    QVERIFY(wait_until_idle(x.w, 20000));
    // The shorter run overwrites row 0 in place; the three rows from before stay.
    QCOMPARE(x.rows->lv_row_count(), 3);
    QCOMPARE(row_of(x.rows, 0, 7)[0], QStringLiteral("free.cn"));
    x.export_in("单选框1");
    // The error export follows the last run's count, so only its one row is written.
    QCOMPARE(file("program/错误域名.txt"), std::string("free.cn\r\n"));

    // A whois block without its fields cannot be read: a failed query, not a registered domain
    // with empty cells.
    chinaz_->set_whois("odd.com", {.unreadable = true});
    paste(x.domains, QStringLiteral("odd.com"));
    click(x.whois);
    QVERIFY(wait_until_idle(x.w, 20000));
    QCOMPARE(row_of(x.rows, 0, 7), sl({"odd.com", "查询失败", "", "", "", "", ""}));
    QCOMPARE(lines_of(control<LineBox>(x.w, "编辑框提示框")).last(),
             QStringLiteral("域名：odd.com查询失败：whois页面里读不到注册信息。"));
    QCOMPARE(hooks.message_texts().last(), QStringLiteral("查询完毕，其中1个查询失败"));
  }

  void ip_run_clears_the_list_and_every_row_is_an_error_row() {
    HookRecorder hooks;
    Window x;
    paste(x.domains, QStringLiteral("a.com\nnowhere.cn\nlate-site.com"));
    // An old row placed by hand shows that the IP run clears the list before it starts.
    x.rows->lv_insert_row(-1, "old");
    click(x.ip);
    QCOMPARE(x.rows->lv_row_count(), 0);
    QCOMPARE(x.ip->text(), QStringLiteral("停止查询解析IP"));
    QVERIFY(wait_until_idle(x.w));
    QCOMPARE(x.ip->text(), QStringLiteral("开始查询解析IP"));
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("查询完毕")});
    // The IP run ends with the caption "信息：", not the whois run's caption.
    QCOMPARE(hooks.messages[0].caption, QStringLiteral("信息："));
    QCOMPARE(x.rows->lv_row_count(), 3);
    QCOMPARE(row_of(x.rows, 0, 7), sl({"a.com", "1.2.3.4", "", "", "", "", ""}));
    // A domain without an IP still gets its row, with an empty IP cell.
    QCOMPARE(row_of(x.rows, 1, 7)[1], QString());
    QCOMPARE(row_of(x.rows, 2, 7)[1], QStringLiteral("5.6.7.8"));
    // The IP run writes nothing to the status box.
    QVERIFY(text_of(x.w, "编辑框提示框").isEmpty());
    x.export_in("单选框1");
    // After an IP run every row is written by the error export, one CRLF line each.
    QCOMPARE(file("program/错误域名.txt"), std::string("a.com\r\nnowhere.cn\r\nlate\r\n"));
    click(control<QPushButton>(x.w, "按钮导出域名和IP"));
    // Name and IP are joined by '-'; an empty IP leaves nothing after the dash.
    QCOMPARE(file("home/Desktop/域名-IP.txt"),
             std::string("a.com-1.2.3.4\r\nnowhere.cn-\r\nlate-site.com-5.6.7.8\r\n"));
    click(control<QPushButton>(x.w, "按钮清空列表"));
    QCOMPARE(x.rows->lv_row_count(), 0);
  }

  void pause_captions_and_stop() {
    HookRecorder hooks;
    Window x;
    paste(x.domains, QStringLiteral("a.com\nfree.cn"));
    // A delay of 600000 ms keeps the run waiting after its first request for the whole case.
    x.set_delay("600000");  // the run sits in the delay after its first request
    click(x.whois);
    QVERIFY(wait_until([&] { return server_->request_count() == 1; }));
    click(x.pause);
    // The pause button switches between "开始添加" and "暂停添加" while a whois run is going.
    QCOMPARE(x.pause->text(), QStringLiteral("开始添加"));
    click(x.pause);
    QCOMPARE(x.pause->text(), QStringLiteral("暂停添加"));
    click(x.pause);
    // The pause is left on and the run is stopped while paused; the stop must still unwind within
    // the 5000 ms wait.
    click(x.whois);  // a stop while paused
    QVERIFY(wait_until_idle(x.w, 5000));
    QCOMPARE(x.whois->text(), QStringLiteral("开始查询"));
    QCOMPARE(x.pause->text(), QStringLiteral("暂停添加"));  // not reset to its loaded caption
    // Only the first domain's request was sent before the stop, and the status box has only its
    // first line.
    QCOMPARE(server_->request_count(), size_t(1));
    QCOMPARE(lines_of(control<LineBox>(x.w, "编辑框提示框")).size(), 1);
    // A stopped run shows no end message.
    QVERIFY(hooks.messages.empty());
    // The pause button does nothing without a whois run, even while an IP run goes on.
    click(x.ip);
    click(x.pause);
    QCOMPARE(x.pause->text(), QStringLiteral("暂停添加"));
    QVERIFY(wait_until_idle(x.w));
  }

  // At 1280 px 过期时间 is in view beside the domain, however wide long registrars and name
  // servers make their columns.
  void the_expiry_is_in_view_at_1280_px() {
    // Long registrar and server names make their columns wide, to check that the expiry column is
    // still in view.
    chinaz_->set_whois("long.com",
                       {.registrar = "Alibaba Cloud Computing (Beijing) Co., Ltd. and Partners Worldwide",
                        .name_servers = "ns1.very-long-name-server-host.example.com,ns2.very-long-name-"
                                        "server-host.example.com",
                        .dns_servers = "dns1.very-long-dns-server-host.example.com",
                        .updated = "2024-01-02T03:04:05Z",
                        .created = "2001-02-03T04:05:06Z",
                        .expires = "2030-04-05T06:07:08Z"});
    HookRecorder hooks;
    Window x;
    x.w->resize(1280, 700);
    paste(x.domains, QStringLiteral("long.com"));
    x.set_delay("0");
    click(x.whois);
    QVERIFY(wait_until_idle(x.w, 20000));
    QCOMPARE(row_of(x.rows, 0, 7)[6], QStringLiteral("2030-04-05T06:07:08Z"));
    process_events_briefly();
    const QHeaderView* h = x.rows->header();
    // The expiry column has been moved to visual position 1, right after the domain.
    QCOMPARE(h->visualIndex(6), 1);  // beside the domain
    // The right edge of the expiry column lies inside the list's viewport at this width.
    QVERIFY(h->sectionViewportPosition(6) + h->sectionSize(6) <= x.rows->viewport()->width());
    QVERIFY(h->sectionSize(6) >= h->sectionSizeHint(6));  // widened to its header
    save_screenshot(x.w, "whois-1280");
  }

  void unwritable_exports_are_reported() {
    HookRecorder hooks;
    Window x;
    // The program folder and HOME both point at a folder that does not exist, so both exports fail
    // to write.
    services_->set_program_folder(folder_->path() + "/missing");
    qputenv("HOME", QByteArray::fromStdString(folder_->path() + "/missing"));
    x.export_in("单选框2");
    click(control<QPushButton>(x.w, "按钮导出域名和IP"));
    // One error message for each of the two exports, each starting with the write-failure text and
    // carrying the error icon.
    QCOMPARE(hooks.messages.size(), size_t(2));
    for (const auto& m : hooks.messages) {
      QVERIFY(m.text.startsWith(QStringLiteral("导出失败，无法写入文件：")));
      QCOMPARE(m.flags, kIconError);
    }
  }
};

// Expands to the test program's main function, which runs every slot of DomainInfoTest.
TESSALY_GUI_TEST_MAIN(DomainInfoTest)
#include "test_domains_domain_info.moc"
