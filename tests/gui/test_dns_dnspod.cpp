// The "dnspod解析" page and the "dnspod域名管理" window, used as a user uses them, against the
// fake DNSPod console.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <filesystem>

#include "core/http/cookie_store.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "dns/dnspod_client.h"
#include "dns/dnspod_manager_window.h"
#include "fakes/dns_consoles.h"
#include "gui/bridge.h"
#include "gui/line_box.h"
#include "gui/support/dns_pages.h"

using namespace tessaly;
using namespace tessaly::test;
using namespace tessaly::fakes;

namespace {

// The account the tests log in with and the one the fake console records as owner of the domains a
// batch creates.
const char* kEmail = "owner@example.com";
// Holds '&', '+', '=' and '%' so that the login test can prove each is form-encoded: '&' becomes
// %26, '+' %2B, '=' %3D and '%' %25, giving the expected "s3cret%26%2B%3D%25".
const char* kPassword = "s3cret&+=%";

// The end message of a batch in which every row succeeded, with its information icon and its
// caption; run_batch takes it as the message to wait for.
const RecordedMessage kFinished{QStringLiteral("Yes，全部添加成功！"), kIconInformation,
                                QStringLiteral("完成提示：")};

}  // namespace

// Each private slot is one QtTest case; QtTest calls init() before and cleanup() after every one
// of them, so each case starts on a freshly opened page.
class DnspodTest : public QObject, public DnsPageFixture<DnspodSite> {
  Q_OBJECT

 public:
  // Tells the shared DNS page fixture which object names the login fields, buttons, import boxes
  // and manager button of this page carry, so that its helpers (login, import, run_batch,
  // open_manager) find them.
  DnspodTest()
      : DnsPageFixture({.page = 1,
                        .email_box = "编辑框_DNSPod邮箱",
                        .password_box = "编辑框_Dnspod密码",
                        .login_button = "按钮_登陆DNSpod",
                        .domain_box = "编辑框_DNSPOD域名框",
                        .ip_box = "编辑框dnspodIP框",
                        .import_button = "按钮dnspod导入域名",
                        .start_button = "按钮_开始添加",
                        .manager_button = "按钮批量管理",
                        .manager_window = 17}) {}

 private:
  // The page's report list of imported rows; the tests read column 0 as the row number, 1 as the
  // domain, 2 as the IP, 3 as the status and 4 as the time.
  ReportList* batch_list() { return c<ReportList>("超级列表框_域名列表"); }

  // Lists the account's domains in the manager and waits for "获取完毕".
  void list_in(ToolWindow* w) {
    // The caption check and the idle wait come after the message because the message can come
    // while the listing worker is still unwinding; the re-enabled button shows that the next
    // listing can be started.
    click_for_message(control<QPushButton>(w, "按钮获取域名"));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("获取完毕"));
    QVERIFY(wait_until_idle(w));
    QVERIFY(control<QPushButton>(w, "按钮获取域名")->isEnabled());
  }

 private Q_SLOTS:
  // Every case starts on a freshly opened page, handed the test account's email and password.
  void init() { open_page(kEmail, kPassword); }

  void cleanup() { close_page(); }

  // Faults injected on the two API paths that come after login must fail every imported row, so
  // the end message counts 2 failed domains.
  void faults_past_login_fail_every_row() {
    check_faults_past_login(kEmail, kPassword, "超级列表框_域名列表",
                            {"/Api/Domain.Create", "/Api/Record.Create"},
                            QStringLiteral("添加完毕，其中2个域名添加失败，失败记录见："));
  }

  void login_success_and_failure() {
    // The success text with a plain slash is not the marker.
    site->console.set_plain_slash_marker(true);
    login(kEmail, kPassword);
    QCOMPARE(hooks->messages.back().text, QStringLiteral("登陆失败!"));
    QCOMPARE(hooks->messages.back().flags, kIconError);
    QCOMPARE(hooks->messages.back().caption, QStringLiteral("信息："));
    // After a failed login the login button stays enabled so the user can try again.
    QVERIFY(c<QPushButton>("按钮_登陆DNSpod")->isEnabled());

    site->console.set_plain_slash_marker(false);
    login(kEmail, kPassword);
    QCOMPARE(hooks->messages.back().text, QStringLiteral("登陆成功!"));
    QCOMPARE(hooks->messages.back().flags, kIconInformation);
    // A successful login locks the button and both fields until logout.
    QVERIFY(!c<QPushButton>("按钮_登陆DNSpod")->isEnabled());
    QVERIFY(!c<QLineEdit>("编辑框_DNSPod邮箱")->isEnabled());
    QVERIFY(!c<QLineEdit>("编辑框_Dnspod密码")->isEnabled());
    // The password travelled encoded and arrived whole.
    auto posts = site->console.requests_to("/Auth/Login");
    // The trailing '&' shows that the next form field follows, so the password's own '&' did not
    // cut the value short.
    QVERIFY(posts.back().body.find("password=s3cret%26%2B%3D%25&") != std::string::npos);
  }

  void empty_login_fields_are_refused() {
    // Presumably the helper clears a field, clicks login and expects this notice with no request
    // to the login path.
    check_empty_login_refused(QStringLiteral("请先填写dnspod邮箱和密码，再点登录。"), "/Auth/Login");
  }

  void manager_refused_before_login_and_after_logout() {
    click(c<QPushButton>("按钮批量管理"));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("请先登录dnspod帐号！"));
    QCOMPARE(hooks->messages.back().caption, QStringLiteral("友情提示："));
    QCOMPARE(hooks->messages.back().flags, kIconInformation);
    // Without a login the manager window must not open at all, not merely show the notice.
    QVERIFY(!open_window(DnspodManagerWindow::kWindow));

    login(kEmail, kPassword);
    QVERIFY(open_manager());
    // The manager is closed before logout so the second refusal below cannot be mistaken for the
    // window already being open.
    delete open_window(DnspodManagerWindow::kWindow);

    // Logout clears the store's cookies of the console but keeps the session jar.
    std::string host = service_cookie_domain("DNSPOD_WEB");
    // Plants a cookie for the console's host in the shared store, so the logout has something to
    // be seen clearing.
    cookie_store_set("https://" + host + "/", "browser=1; path=/");
    std::string jar = services->dnspod.session_cookies();
    click(c<QPushButton>("按钮_注销DNSpod"));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("注销成功"));
    QVERIFY(c<QPushButton>("按钮_登陆DNSpod")->isEnabled());
    QVERIFY(c<QLineEdit>("编辑框_DNSPod邮箱")->isEnabled());
    // The cookie set above is gone after logout, so the store holds nothing for that URL.
    QCOMPARE(cookie_store_get("https://" + host + "/"), std::string());
    // The client's own session jar is the same string it was before logout.
    QCOMPARE(services->dnspod.session_cookies(), jar);
    click(c<QPushButton>("按钮批量管理"));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("请先登录dnspod帐号！"));
    QVERIFY(!open_window(DnspodManagerWindow::kWindow));

    // A batch still runs with the old jar and token.
    import(QStringLiteral("after.com"), QStringLiteral("1.2.3.4"));
    // The batch does not check the login state of the buttons: it runs on the client's kept jar
    // and token and still creates the domain and its three records.
    run_batch(kFinished);
    QCOMPARE(site->console.domain("after.com").records.size(), size_t(3));
  }

  // An empty list or a run without login is refused before the run, as on the 51dns page, and
  // so is a delay that is not a whole number; nothing is sent.
  void start_checks_in_order() {
    click(c<QPushButton>("按钮_开始添加"));
    // The empty list is checked first, before the login check below could be reached.
    QCOMPARE(hooks->messages.back().text, QStringLiteral("请导入域名+IP后再执行"));
    QCOMPARE(hooks->messages.back().caption, QStringLiteral("提示"));
    import(QStringLiteral("a.com"), QStringLiteral("1.1.1.1"));
    click(c<QPushButton>("按钮_开始添加"));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("请先登录dnspod帐号后再执行"));
    login(kEmail, kPassword);
    c<QLineEdit>("编辑框_dns延迟")->setText(QStringLiteral("abc"));
    click(c<QPushButton>("按钮_开始添加"));
    QCOMPARE(hooks->messages.back().text,
             QStringLiteral("延迟要填一个不小于0的整数（秒），请改好后再开始。"));
    // The caption was never switched to the stop caption, so no run started.
    QCOMPARE(c<QPushButton>("按钮_开始添加")->text(), QStringLiteral("开始添加"));
    // The delay check refuses before the first request, so the console saw no domain creation.
    QVERIFY(site->console.requests_to("/Api/Domain.Create").empty());
    QCOMPARE(hooks->message_texts().filter(QStringLiteral("全部添加成功")), QStringList());
  }

  void import_rules() {
    auto* list = batch_list();
    // Live counts: a final line break adds no item, an empty middle line is one.
    paste(c<LineBox>("编辑框_DNSPOD域名框"), QStringLiteral("a\nb\n"));
    // "a\nb\n" holds two names; the break after b opens no third item, so the count is 2.
    QCOMPARE(c<QLineEdit>("编辑框dnspod域名个数")->text(), QStringLiteral("2"));
    paste(c<LineBox>("编辑框_DNSPOD域名框"), QStringLiteral("a\n\nb"));
    // "a\n\nb" has an empty line between the names, which counts as an item: 3.
    QCOMPARE(c<QLineEdit>("编辑框dnspod域名个数")->text(), QStringLiteral("3"));

    import(QStringLiteral("a.com\nb.com\nc.com"), QStringLiteral("1.1.1.1\n2.2.2.2"));
    // Three domains against two IPs are refused as a whole; not even the first two pairs are
    // imported.
    QCOMPARE(hooks->messages.back().text, QStringLiteral("请输入数量相同的域名和IP"));
    QCOMPARE(hooks->messages.back().caption, QStringLiteral("信息："));
    QCOMPARE(list->lv_row_count(), 0);

    import(QStringLiteral("a.com\nb.com\n"), QStringLiteral("1.1.1.1\n2.2.2.2"));
    // Here the trailing break adds no domain, so 2 domains meet 2 IPs and both rows go in.
    QCOMPARE(list->lv_row_count(), 2);
    import(QStringLiteral("c.com"), QStringLiteral("3.3.3.3"));
    // A second import appends to the list rather than replacing it: 2 + 1 = 3 rows.
    QCOMPARE(list->lv_row_count(), 3);
    QCOMPARE(cell(list, 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(list, 1, 0), QStringLiteral("2"));
    QCOMPARE(cell(list, 2, 0), QStringLiteral("1"));  // a further import counts from 1 again
    QCOMPARE(cell(list, 2, 1), QStringLiteral("c.com"));
    QCOMPARE(cell(list, 2, 2), QStringLiteral("3.3.3.3"));

    // Clearing needs no confirmation and drops every row.
    click(c<QPushButton>("按钮dnspod清除列表"));
    QCOMPARE(list->lv_row_count(), 0);
  }

  void batch_creates_every_record() {
    login(kEmail, kPassword);
    import(QStringLiteral("a.com\nb.com"), QStringLiteral("1.1.1.1\n2.2.2.2"));
    size_t before = hooks->messages.size();
    click(c<QPushButton>("按钮_开始添加"));
    // Import and clear are refused while the batch runs.
    QVERIFY(!c<QPushButton>("按钮dnspod导入域名")->isEnabled());
    QVERIFY(!c<QPushButton>("按钮dnspod清除列表")->isEnabled());
    // The end message is the signal that the batch finished; the idle wait that follows lets the
    // worker release the buttons.
    QVERIFY(wait_until([&] { return hooks->messages.size() > before; }));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("Yes，全部添加成功！"));
    QVERIFY(wait_until_idle(page()));
    QCOMPARE(c<QPushButton>("按钮_开始添加")->text(), QStringLiteral("开始添加"));
    QVERIFY(c<QPushButton>("按钮dnspod导入域名")->isEnabled());

    auto* list = batch_list();
    // Matches a date with year, month and day, then optionally hour, then minute, then second,
    // with no leading zeros: "2024年3月7日9时5分" matches, "2024年03月07日" does not.
    QRegularExpression time_form(
        QStringLiteral("^\\d{4}年[1-9]\\d?月[1-9]\\d?日([1-9]?\\d时([1-9]?\\d分([1-9]?\\d秒)?)?)?$"));
    for (int r = 0; r < 2; ++r) {
      QCOMPARE(cell(list, r, 3), QStringLiteral("添加记录*成功>>>"));
      QVERIFY2(time_form.match(cell(list, r, 4)).hasMatch(), qPrintable(cell(list, r, 4)));
    }
    for (const char* name : {"a.com", "b.com"}) {
      auto d = site->console.domain(name);
      // Each domain is created under the logged-in account, with its three records.
      QCOMPARE(d.owner, std::string(kEmail));
      QCOMPARE(d.records.size(), size_t(3));
    }
    // The second record of b.com carries the IP imported on b.com's row.
    QCOMPARE(site->console.domain("b.com").records[1].value, std::string("2.2.2.2"));
  }

  void unticked_records_send_only_create_domain() {
    login(kEmail, kPassword);
    // The three record boxes start ticked; each click here unticks one, so no record is requested.
    click(c<QCheckBox>("选择框空解析"));
    click(c<QCheckBox>("选择框www解析"));
    click(c<QCheckBox>("选择框_泛解析"));
    import(QStringLiteral("only.com"), QStringLiteral("1.1.1.1"));
    run_batch(kFinished);
    QCOMPARE(site->console.requests_to("/Api/Domain.Create").size(), size_t(1));
    QCOMPARE(site->console.requests_to("/Api/Record.Create").size(), size_t(0));
    // With no records the status names only the domain creation, not the records.
    QCOMPARE(cell(batch_list(), 0, 3), QStringLiteral("添加域名成功>>>"));
  }

  void refused_domain_is_logged_and_still_tries_its_records() {
    login(kEmail, kPassword);
    // taken.com already belongs to another account, so the console refuses to create it for the
    // test account.
    site->console.add_domain("someone@else.com", "taken.com");
    import(QStringLiteral("taken.com\nfree.com"), QStringLiteral("1.1.1.1\n2.2.2.2"));
    // The end says how many rows failed and where their record is, under the same caption.
    run_batch({QStringLiteral("添加完毕，其中1个域名添加失败，失败记录见：") +
                   QString::fromUtf8(program_path({"DNSpod添加失败记录.txt"})),
               kIconWarning, QStringLiteral("完成提示：")});
    auto records = site->console.requests_to("/Api/Record.Create");
    // 3 records for each of the 2 rows: the refused domain still has its three records tried.
    QCOMPARE(records.size(), size_t(6));
    // rfind with position 0 is a prefix test: the first record request of taken.com goes out with
    // an empty domain_id, since the refused creation gave no id.
    QVERIFY(records[0].body.rfind("domain_id=&domain_grade=DP_Free&domain=taken.com&", 0) == 0);
    QCOMPARE(cell(batch_list(), 0, 3), QStringLiteral("添加记录*失败>>>"));
    QCOMPARE(cell(batch_list(), 1, 3), QStringLiteral("添加记录*成功>>>"));
    // The failure log in the program folder gets one CRLF line for the refused domain and one for
    // each of its three failed records.
    std::string log = read_file(program_path({"DNSpod添加失败记录.txt"}));
    QCOMPARE(QString::fromUtf8(utf8(log)),
             QStringLiteral("域名：taken.com 添加失败！\r\n域名：taken.com @解析失败\r\n"
                            "域名：taken.com www解析失败\r\n域名：taken.com *解析失败\r\n"));
  }

  void delay_follows_every_row() {
    login(kEmail, kPassword);
    // A delay of 2 seconds is to follow each row, the last one included.
    c<QLineEdit>("编辑框_dns延迟")->setText(QStringLiteral("2"));
    import(QStringLiteral("d1.com\nd2.com"), QStringLiteral("1.1.1.1\n2.2.2.2"));
    run_batch(kFinished);
    auto end = std::chrono::steady_clock::now();
    auto creates = site->console.requests_to("/Api/Domain.Create");
    auto records = site->console.requests_to("/Api/Record.Create");
    QCOMPARE(creates.size(), size_t(2));
    // records[2] is the last record of d1.com, so d2.com's creation waits at least the delay after
    // it; 1900 ms rather than 2000 leaves room for timer slack.
    QVERIFY(creates[1].at - records[2].at >= std::chrono::milliseconds(1900));
    // The run also waits out the delay after its last row before the end message lets run_batch
    // return.
    QVERIFY(end - records.back().at >= std::chrono::milliseconds(1900));  // also after the last row
  }

  void stop_mid_run() {
    login(kEmail, kPassword);
    import(QStringLiteral("a.com\nb.com\nc.com"), QStringLiteral("1.1.1.1\n2.2.2.2\n3.3.3.3"));
    size_t before = hooks->messages.size();
    // Holds the console's answer to the creation of b.com, so the batch is still on its second row
    // when the stop comes.
    start_held_batch("/Api/Domain.Create", "domain=b.com");
    // The start button carries the stop caption while a batch runs; clicking it stops the batch
    // and its caption is back at once.
    click(c<QPushButton>("按钮_开始添加"));
    QCOMPARE(c<QPushButton>("按钮_开始添加")->text(), QStringLiteral("开始添加"));
    // The stopped batch unwinds at once (its request is aborted); import then comes back.
    QVERIFY(wait_until_idle(page()));
    QVERIFY(c<QPushButton>("按钮dnspod导入域名")->isEnabled());
    // The held request is released only after the batch is idle, so its late answer cannot move
    // the run on.
    site->console.release();
    QCOMPARE(hooks->messages.size(), before);  // no final message
    auto* list = batch_list();
    QCOMPARE(cell(list, 0, 3), QStringLiteral("添加记录*成功>>>"));
    // The stopped row keeps the status it had when the stop came; c.com was never started.
    QCOMPARE(cell(list, 1, 3), QStringLiteral("正在添加域名>>>"));
    QCOMPARE(cell(list, 2, 3), QString());
    // Only a.com's three records were sent before the stop.
    QCOMPARE(site->console.requests_to("/Api/Record.Create").size(), size_t(3));
  }

  void pause_and_resume() {
    login(kEmail, kPassword);
    import(QStringLiteral("a.com\nb.com"), QStringLiteral("1.1.1.1\n2.2.2.2"));
    size_t before = hooks->messages.size();
    // a.com's creation is held so that the pause comes while the first row is still running.
    start_held_batch("/Api/Domain.Create", "domain=a.com");
    click(c<QPushButton>("按钮_暂停添加"));
    QCOMPARE(c<QPushButton>("按钮_暂停添加")->text(), QStringLiteral("继续添加"));
    site->console.release();
    // The answer of the held request comes in and the worker holds still at its next checkpoint:
    // from there it can send nothing until it is resumed.
    QVERIFY(wait_until([&] { return batch_task()->bridge()->job().held_threads() == 1; }));
    QCOMPARE(site->console.requests_to("/Api/Record.Create").size(), size_t(0));
    click(c<QPushButton>("按钮_暂停添加"));
    QCOMPARE(c<QPushButton>("按钮_暂停添加")->text(), QStringLiteral("暂停添加"));
    // After the resume the batch goes on through both rows to its usual end message.
    QVERIFY(wait_until([&] { return hooks->messages.size() > before; }));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("Yes，全部添加成功！"));
    QVERIFY(wait_until_idle(page()));
    QCOMPARE(site->console.requests_to("/Api/Record.Create").size(), size_t(6));
  }

  void manager_lists_ticks_deletes_and_exports() {
    // Alpha.com is added in mixed case with an error status and 5 records; the list shows it
    // lowercased.
    site->console.add_domain(kEmail, "Alpha.com", "dnserror", "", 5);
    site->console.add_domain(kEmail, "beta.com");
    // A domain with a remark is left out of the listing, so only 3 of the 4 domains appear.
    site->console.add_domain(kEmail, "noted.com", "", "a remark");  // not listed
    site->console.add_domain(kEmail, "gamma.com", "dnserror");
    login(kEmail, kPassword);
    ToolWindow* w = open_manager();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("dnspod域名管理"));
    auto* list = control<ReportList>(w, "超级列表框1");
    list_in(w);
    QCOMPARE(list->lv_row_count(), 3);
    QCOMPARE(cell(list, 0, 0), QStringLiteral("alpha.com"));
    QCOMPARE(cell(list, 0, 1), QString::fromUtf8(site->console.domain("alpha.com").id));
    QCOMPARE(cell(list, 0, 2), QStringLiteral("1"));
    // The error status becomes "状态错误"; beta.com's plain status below becomes "域名状态正常".
    QCOMPARE(cell(list, 0, 3), QStringLiteral("状态错误"));
    QCOMPARE(cell(list, 0, 4), QStringLiteral("记录数5条"));
    QCOMPARE(cell(list, 1, 3), QStringLiteral("域名状态正常"));
    QCOMPARE(cell(list, 1, 4), QStringLiteral("记录数0条"));
    QCOMPARE(cell(list, 2, 0), QStringLiteral("gamma.com"));
    QCOMPARE(cell(list, 2, 2), QStringLiteral("4"));
    // A second listing appends the domains again.
    list_in(w);
    // Listing does not clear the list first: 3 + 3 = 6 rows.
    QCOMPARE(list->lv_row_count(), 6);

    // Ticking.
    click(control<QPushButton>(w, "按钮勾选错误域名"));
    // Ticks only the rows with the error status: alpha.com (row 0) and gamma.com (row 2).
    QVERIFY(list->lv_is_checked(0) && !list->lv_is_checked(1) && list->lv_is_checked(2));
    click(control<QPushButton>(w, "按钮反选"));
    QVERIFY(!list->lv_is_checked(0) && list->lv_is_checked(1) && !list->lv_is_checked(2));
    click(control<QPushButton>(w, "按钮全选"));
    for (int r = 0; r < 6; ++r) QVERIFY(list->lv_is_checked(r));
    // Inverting all six ticked rows leaves none ticked before the batch tick.
    click(control<QPushButton>(w, "按钮反选"));
    // Names are matched without regard to case; missing.com matches no row and is skipped.
    paste(control<LineBox>(w, "编辑框1"), QStringLiteral("GAMMA.com\nmissing.com\nbeta.COM"));
    click(control<QPushButton>(w, "按钮批量勾选"));
    // The domain IDs of the matches are written to the ID box in the order of the pasted names,
    // and the count says 2.
    QCOMPARE(control<LineBox>(w, "编辑框域名ID")->toPlainText(), QStringLiteral("2\n1\n"));
    QCOMPARE(control<QLineEdit>(w, "编辑框勾选的个数")->text(), QStringLiteral("2"));
    // Only the first row of each name is ticked: gamma.com's second copy at row 5 stays unticked.
    QVERIFY(!list->lv_is_checked(0) && list->lv_is_checked(1) && list->lv_is_checked(2) &&
            !list->lv_is_checked(5));

    // Export of the ticked names: written without a word; a file that cannot be written is told.
    const std::string exported = program_path({"dnspod导出的域名.txt"});
    const size_t shown = hooks->messages.size();
    click(control<QPushButton>(w, "按钮导出域名"));
    // The ticked names are written in list order with CRLF line ends, and no message is shown.
    QCOMPARE(read_file(exported), std::string("beta.com\r\ngamma.com\r\n"));
    QCOMPARE(hooks->messages.size(), shown);
    std::filesystem::remove(exported);
    // A folder with the export file's name makes the write fail.
    QVERIFY(make_dir(exported));  // a folder where the file should go
    click(control<QPushButton>(w, "按钮导出域名"));
    // The failure names the full path with an error icon.
    QCOMPARE(hooks->messages.back().text, QStringLiteral("导出失败，无法写入文件：") + from_path(exported));
    QCOMPARE(hooks->messages.back().flags, kIconError);
    std::filesystem::remove_all(exported);

    // Deletion: the ticked domains leave the account, the rows stay in the list.
    size_t before = hooks->messages.size();
    click(control<QPushButton>(w, "按钮批量删除"));
    QVERIFY(wait_until([&] { return hooks->messages.size() > before; }));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("删除成功"));
    // The log box gets one line for each removed domain.
    QCOMPARE(control<LineBox>(w, "编辑框2")->toPlainText(),
             QStringLiteral("beta.com--成功-删除\ngamma.com--成功-删除\n"));
    QVERIFY(wait_until_idle(w));
    // An empty id from the fake console means the domain is no longer in the account.
    QCOMPARE(site->console.domain("beta.com").id, std::string());
    QCOMPARE(site->console.domain("gamma.com").id, std::string());
    QVERIFY(!site->console.domain("alpha.com").id.empty());
    // The removed domains keep their rows in the list.
    QCOMPARE(list->lv_row_count(), 6);
  }

  void manager_delete_with_nothing_ticked() {
    site->console.add_domain(kEmail, "keep.com");
    login(kEmail, kPassword);
    ToolWindow* w = open_manager();
    list_in(w);
    click(control<QPushButton>(w, "按钮批量删除"));
    // With nothing ticked the manager still reports success, though it sends no removal request.
    QCOMPARE(hooks->messages.back().text, QStringLiteral("删除成功"));
    QCOMPARE(site->console.requests_to("/Api/Domain.Remove").size(), size_t(0));
    QVERIFY(!site->console.domain("keep.com").id.empty());
  }

  // A removal the console did not confirm, and a listing that brought no answer, are said to
  // have failed: never "删除成功" or "获取完毕".
  void manager_says_when_a_removal_or_a_listing_failed() {
    site->console.add_domain(kEmail, "keep.com");
    site->console.add_domain(kEmail, "gone.com");
    login(kEmail, kPassword);
    ToolWindow* w = open_manager();
    list_in(w);
    click(control<QPushButton>(w, "按钮全选"));
    // Makes the console refuse the removal of keep.com only, selected by its id in the request
    // body.
    site->console.fail("/Api/Domain.Remove", "domain_id=" + site->console.domain("keep.com").id);
    click_for_message(control<QPushButton>(w, "按钮批量删除"));
    // One refused removal turns the message into a failure count with an error icon.
    QCOMPARE(hooks->messages.back().text, QStringLiteral("删除完毕，其中1个删除失败"));
    QCOMPARE(hooks->messages.back().flags, kIconError);
    // Only the removal that succeeded is logged.
    QCOMPARE(control<LineBox>(w, "编辑框2")->toPlainText(), QStringLiteral("gone.com--成功-删除\n"));
    QVERIFY(wait_until_idle(w));
    QVERIFY(!site->console.domain("keep.com").id.empty());

    // With the server down, the listing gets no answer and must say it failed instead of "获取完毕".
    site->server.stop();
    click_for_message(control<QPushButton>(w, "按钮获取域名"));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("获取域名失败（查询失败）"));
    QVERIFY(wait_until_idle(w));
  }

  void manager_refresh_during_listing() {
    // Twelve domains keep the listing busy long enough to refresh while it is still running.
    for (int i = 0; i < 12; ++i) site->console.add_domain(kEmail, "r" + std::to_string(i) + ".com");
    login(kEmail, kPassword);
    ToolWindow* w = open_manager();
    auto* list = control<ReportList>(w, "超级列表框1");
    auto* list_button = control<QPushButton>(w, "按钮获取域名");
    size_t before = hooks->messages.size();
    click(list_button);
    QCOMPARE(list_button->text(), QStringLiteral("停止域名"));
    // While a listing runs the listing button carries the stop caption and is disabled.
    QVERIFY(!list_button->isEnabled());
    QVERIFY(wait_until([&] { return list->lv_row_count() >= 2; }));
    // Refresh stops the running listing, empties the list and starts a new one.
    click(control<QPushButton>(w, "按钮刷新"));
    // The running listing is stopped and a new one lists everything again into the empty list.
    QCOMPARE(list_button->text(), QStringLiteral("停止域名"));
    // Fewer than 12 rows right after the refresh shows the list was emptied rather than left to
    // grow.
    QVERIFY(list->lv_row_count() < 12);
    QVERIFY(wait_until([&] { return hooks->messages.size() > before; }));
    QCOMPARE(hooks->messages.back().text, QStringLiteral("获取完毕"));
    // Only one message came: the stopped listing ended without one.
    QCOMPARE(hooks->messages.size(), before + 1);  // the stopped listing said nothing
    QVERIFY(wait_until_idle(w));
    QVERIFY(list_button->isEnabled());
    QCOMPARE(list_button->text(), QStringLiteral("获取域名"));
    // The new listing fills the emptied list with all 12 rows, in the order they were added.
    QCOMPARE(list->lv_row_count(), 12);
    QCOMPARE(cell(list, 0, 0), QStringLiteral("r0.com"));
    QCOMPARE(cell(list, 11, 0), QStringLiteral("r11.com"));
  }
};

// Expands to the test program's main function, which runs every slot of DnspodTest.
TESSALY_GUI_TEST_MAIN(DnspodTest)
#include "test_dns_dnspod.moc"
