/*
 * Gives each Fault and HostilePage a display name and a Handler closure that fills in a Reply for
 * every request it meets. Faults that must control the socket byte by byte (trickle, reset_midway,
 * huge_body) install a takeover function instead of a body. all_faults and all_hostile_pages
 * return static lists, so a test can loop over every case in one fixed order. fault_scheme picks
 * HTTPS only for the certificate fault, whose handler answers an ordinary page. The huge body's
 * length is read from TESSALY_FAULT_BODY_MB on each call to huge_body_bytes.
 */
#include "fakes/faults.h"

#include <cstdlib>

namespace tessaly::fakes {
namespace {

std::string bad_bytes() {
  // Lone continuation bytes, overlong forms, GBK lead bytes followed by bytes no GBK trail has,
  // and NULs between them.
  std::string bytes;
  // 64 repetitions of the 15-byte pattern make a 960-byte body.
  for (int i = 0; i < 64; ++i)
    bytes += std::string("\x80\xff\x00\xc0\x81\xfe\x7f\x00\xa1\x0a\x81\x20\xf8\x88\x00", 15);
  return bytes;
}

// The head at once, then the body a byte a second: never silent long enough for a stall.
void trickle(RawConnection& c) {
  // If the head cannot be sent, the client has already gone and there is nothing to trickle to.
  if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4000\r\n\r\n")) return;
  // Nothing here counts up to the promised 4000 bytes; the loop ends only when send or pause
  // returns false.
  while (c.send("x") && c.pause(1000)) {
  }
}

void reset_midway(RawConnection& c) {
  // It promises 5000 bytes but sends only a few; the send result is not checked because the reset
  // follows either way.
  c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5000\r\n\r\n<html><title>half");
  c.reset();
}

void huge_body(RawConnection& c) {
  // No length and no end but the close: the reader has to bound it itself.
  if (!c.send(
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html><title>big</title>"))
    return;
  // 64 KiB per send.
  const std::string chunk(1 << 16, 'a');
  // With the default 3 MB, 3145728 / 65536 = 48 chunks, sent exactly because each whole megabyte
  // is a multiple of the chunk size.
  for (long long sent = 0; sent < huge_body_bytes(); sent += static_cast<long long>(chunk.size()))
    if (!c.send(chunk)) return;
}

}  // namespace

const std::vector<Fault>& all_faults() {
  // Tests iterate the faults in this order.
  static const std::vector<Fault> all = {Fault::Hang,
                                         Fault::Trickle,
                                         Fault::Reset,
                                         Fault::RedirectLoop,
                                         Fault::HugeBody,
                                         Fault::BadBytes,
                                         Fault::TooManyRequests,
                                         Fault::Unavailable,
                                         Fault::UntrustedCertificate};
  return all;
}

const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::Hang:
      return "hang";
    case Fault::Trickle:
      return "trickle";
    case Fault::Reset:
      return "reset";
    case Fault::RedirectLoop:
      return "redirect loop";
    case Fault::HugeBody:
      return "huge body";
    case Fault::BadBytes:
      return "bad bytes";
    case Fault::TooManyRequests:
      return "429";
    case Fault::Unavailable:
      return "503";
    case Fault::UntrustedCertificate:
      return "untrusted certificate";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

FakeServer::Scheme fault_scheme(Fault fault) {
  return fault == Fault::UntrustedCertificate ? FakeServer::Scheme::Https : FakeServer::Scheme::Http;
}

Handler fault_handler(Fault fault) {
  // The fault is captured by value, so the handler outlives the caller's variable and runs once
  // per request.
  return [fault](const RecordedRequest& request, Reply& reply) {
    switch (fault) {
      case Fault::Hang:
        reply.hang = true;
        break;
      case Fault::Trickle:
        reply.takeover = trickle;
        break;
      case Fault::Reset:
        reply.takeover = reset_midway;
        break;
      case Fault::RedirectLoop:
        // Redirecting to the request's own target means each follow gets the same redirect again.
        reply.redirect(request.target);
        break;
      case Fault::HugeBody:
        reply.takeover = huge_body;
        break;
      case Fault::BadBytes:
        reply.content_type = "text/html; charset=utf-8";
        reply.body = bad_bytes();
        break;
      case Fault::TooManyRequests:
      case Fault::Unavailable:
        // 429 and 503 share this branch and differ only in status and body text; both ask for a
        // retry after 1 second.
        reply.status = fault == Fault::TooManyRequests ? 429 : 503;
        reply.header("Retry-After", "1");
        reply.content_type = "text/plain";
        reply.body = fault == Fault::TooManyRequests ? "Too Many Requests" : "Service Unavailable";
        break;
      case Fault::UntrustedCertificate:
        // The response is ordinary; the fault lies in the HTTPS server's untrusted certificate
        // chosen by fault_scheme.
        reply.body = "<html><title>unverified</title></html>";
        break;
    }
  };
}

void answer_with_fault(FakeServer& server, Fault fault) { server.set_fallback(fault_handler(fault)); }

const std::vector<HostilePage>& all_hostile_pages() {
  static const std::vector<HostilePage> all = {HostilePage::UnclosedTitles, HostilePage::ZeroInTitle,
                                               HostilePage::TerminalEscapes};
  return all;
}

const char* hostile_page_name(HostilePage page) {
  switch (page) {
    case HostilePage::UnclosedTitles:
      return "unclosed titles";
    case HostilePage::ZeroInTitle:
      return "zero byte in the title";
    case HostilePage::TerminalEscapes:
      return "terminal escapes";
  }
  return "?";
}

const std::string& terminal_escapes() {
  static const std::string bytes = "\x1b]0;owned\x07\x1b[2J\x1b[31m\x07\x1b[0m";
  return bytes;
}

std::string hostile_page_title(HostilePage page) {
  // Only UnclosedTitles lacks a closing tag, so it states no title; the other pages state
  // "hostile".
  return page == HostilePage::UnclosedTitles ? "" : "hostile";
}

Handler hostile_page_handler(HostilePage page) {
  return [page](const RecordedRequest&, Reply& reply) {
    reply.content_type = "text/html; charset=utf-8";
    switch (page) {
      case HostilePage::UnclosedTitles:
        // Appending the 7-byte tag until the size reaches 1048576 takes 149797 repetitions, so the
        // body ends at 1048579 bytes.
        reply.body.reserve(1 << 20);
        while (reply.body.size() < (1 << 20)) reply.body += "<title>";
        break;
      case HostilePage::ZeroInTitle:
        // The NUL is appended as a single char because a literal containing it would stop there.
        reply.body = std::string("<html><title>hostile") + '\0' + "</title></html>";
        break;
      case HostilePage::TerminalEscapes:
        reply.body =
            "<html><title>" + terminal_escapes() + "hostile" + terminal_escapes() + "</title></html>";
        break;
    }
  };
}

long long huge_body_bytes() {
  const char* mb = std::getenv("TESSALY_FAULT_BODY_MB");
  // atoll yields 0 for text that is not a number, so "abc", "0" and negative values all fall back
  // to 3 MB; "10" gives 10485760 bytes.
  long long n = mb ? std::atoll(mb) : 0;
  return (n > 0 ? n : 3) * 1024 * 1024;
}

// True for any value, even one that huge_body_bytes rejects and replaces with 3.
bool huge_body_from_environment() { return std::getenv("TESSALY_FAULT_BODY_MB") != nullptr; }

}  // namespace tessaly::fakes
