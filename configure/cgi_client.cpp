/*
 * Runs one camera CGI command per public call and turns the answer into records or a pass or fail
 * result. Each method makes its own AnswerReader and hands it to RunCommand, which sends the
 * request, asks once more with an account on a 401 and judges the answer; the queries then parse
 * the body through AnswerValues and the record fillers. Every call overwrites m_lastFailure, and
 * the returned 0 or -1 follows from it.
 */
#include "configure/cgi_client.h"

#include <chrono>
#include <string>
#include <string_view>

#include "base/debug_trace.h"
#include "configure/cgi_answer.h"
#include "configure/cgi_records.h"
#include "http/http_answer.h"
#include "http/http_auth.h"
#include "http/http_connection.h"

namespace {

constexpr const char* kNetAttrRequest = "GET /cgi-bin/hi3510/param.cgi?cmd=getnetattr";
constexpr const char* kWirelessAttrRequest = "GET /cgi-bin/hi3510/param.cgi?cmd=getwirelessattr";
constexpr const char* kSurveyRequest = "GET /cgi-bin/hi3510/param.cgi?cmd=searchwireless";

constexpr int kUnauthorized = 401;

// Appends the protocol word and a fixed set of headers to the request line and ends with the blank
// line that closes the head; an Authorization header is added only when one is given.
std::string RequestText(std::string_view requestLine, std::string_view authorization) {
    std::string text(requestLine);
    text +=
        " HTTP/1.1\r\n"
        "Accept: */*\r\n"
        "Accept-Language: zh-cn\r\n"
        "Accept-Encoding: identity\r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR "
        "2.0.50727)\r\n"
        // Whatever the camera's address: the request the cameras have always received.
        "Host: 127.0.0.1\r\n"
        "Connection: Keep-Alive\r\n";
    if (!authorization.empty()) text += "Authorization: " + std::string(authorization) + "\r\n";
    return text + "\r\n";
}

// One command: the request without an account, and once more with it when the camera answers
// 401, both within the call's deadline. kNone when the camera's answer, left in `answer`, is
// accepted.
CgiFailure RunCommand(const char* host, uint16_t port, const char* user, const char* password,
                      const char* requestLine, int timeoutMs, const CgiCancel* cancel,
                      AnswerReader& answer) {
    // Port 0 is no camera's web port, and a control character would break the request: nothing
    // is sent.
    if (!host || !requestLine || port == 0 || HoldsControlCharacter(requestLine))
        return CgiFailure::kArguments;
    // The deadline is fixed once, before the first request, so the retry with an account shares
    // the same budget instead of getting a new one.
    const CgiDeadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(CgiCallDeadlineMs(timeoutMs));
    CgiFailure failure =
        FetchAnswer(host, port, RequestText(requestLine, {}), timeoutMs, deadline, cancel, answer);
    if (failure == CgiFailure::kNone && StatusCode(answer.Text()) == kUnauthorized) {
        const std::string_view line = requestLine;
        const std::size_t blank = line.find(' ');
        // The request line is split at its first blank: "GET /cgi-bin/x.cgi?cmd=y" gives method
        // "GET" and URI "/cgi-bin/x.cgi?cmd=y"; without a blank the whole line stands as the
        // method and the URI is empty.
        const std::string_view uri =
            blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        std::string authorization;
        // AuthorizationFor is given the whole 401 answer to build the header from; null account
        // texts go in as empty.
        failure =
            AuthorizationFor(answer.Text(), line.substr(0, blank), uri, user ? user : "",
                             password ? password : "", BasicFallback::kAllowed, authorization);
        if (failure == CgiFailure::kNone)
            failure = FetchAnswer(host, port, RequestText(requestLine, authorization), timeoutMs,
                                  deadline, cancel, answer);
        // A second 401 after the account was sent is reported as kRefused, apart from answers the
        // camera merely rejected.
        if (failure == CgiFailure::kNone && StatusCode(answer.Text()) == kUnauthorized)
            failure = CgiFailure::kRefused;
    }
    if (failure == CgiFailure::kNone && !IsAcceptedAnswer(answer.Text())) {
        // A head or an announced body that never arrived is no answer; anything else is rejected.
        failure = answer.Length() == AnswerLength::kIncomplete ? CgiFailure::kNoAnswer
                                                               : CgiFailure::kRejected;
    }
    // Only the host, port and the failure's numeric value are traced, never the request or the
    // account.
    if (failure == CgiFailure::kNone)
        DebugTrace("Line-%d %s:%u answered", __LINE__, host, unsigned{port});
    else
        DebugTrace("Line-%d %s:%u failed (%d)", __LINE__, host, unsigned{port},
                   static_cast<int>(failure));
    return failure;
}

}  // namespace

int32_t CCgiClient::GetNetAttr(const char* host, uint16_t port, const char* user,
                               const char* password, int timeoutMs, NetAttr* attr) {
    AnswerReader answer;
    // A null record fails with kArguments before anything is sent, so a failed call never touches
    // *attr.
    m_lastFailure =
        attr ? RunCommand(host, port, user, password, kNetAttrRequest, timeoutMs, m_cancel, answer)
             : CgiFailure::kArguments;
    if (m_lastFailure != CgiFailure::kNone) return -1;
    FillNetAttr(AnswerValues(answer.Body()), *attr);
    return 0;
}

int32_t CCgiClient::GetWirelessAttr(const char* host, uint16_t port, const char* user,
                                    const char* password, int timeoutMs, WirelessAttr* attr) {
    AnswerReader answer;
    m_lastFailure = attr ? RunCommand(host, port, user, password, kWirelessAttrRequest, timeoutMs,
                                      m_cancel, answer)
                         : CgiFailure::kArguments;
    if (m_lastFailure != CgiFailure::kNone) return -1;
    FillWirelessAttr(AnswerValues(answer.Body()), *attr);
    return 0;
}

int32_t CCgiClient::SearchWireless(const char* host, uint16_t port, const char* user,
                                   const char* password, int timeoutMs,
                                   std::vector<WirelessAccessPoint>* list) {
    AnswerReader answer;
    // Unlike the other queries, the survey also refuses to run without a user and a password.
    m_lastFailure =
        user && password && list
            ? RunCommand(host, port, user, password, kSurveyRequest, timeoutMs, m_cancel, answer)
            : CgiFailure::kArguments;
    if (m_lastFailure != CgiFailure::kNone) return -1;
    AppendSurvey(AnswerValues(answer.Body()), *list);
    return 0;
}

int32_t CCgiClient::GetCheckWireless(const char* host, uint16_t port, const char* user,
                                     const char* password, const char* request, int timeoutMs) {
    AnswerReader answer;
    m_lastFailure = RunCommand(host, port, user, password, request, timeoutMs, m_cancel, answer);
    // An accepted answer still fails when its check result does not pass, and that is reported as
    // kCheckFailed rather than kRejected.
    if (m_lastFailure == CgiFailure::kNone && !CheckResultPassed(AnswerValues(answer.Body())))
        m_lastFailure = CgiFailure::kCheckFailed;
    return m_lastFailure == CgiFailure::kNone ? 0 : -1;
}

int32_t CCgiClient::SendCgiCommand(const char* host, uint16_t port, const char* user,
                                   const char* password, const char* request, int timeoutMs) {
    AnswerReader answer;
    m_lastFailure = RunCommand(host, port, user, password, request, timeoutMs, m_cancel, answer);
    return m_lastFailure == CgiFailure::kNone ? 0 : -1;
}

// Both setters only forward to SendCgiCommand: success means the answer was accepted, and nothing
// in its body is read.
int32_t CCgiClient::SetWirelessAttr(const char* host, uint16_t port, const char* user,
                                    const char* password, const char* request, int timeoutMs) {
    return SendCgiCommand(host, port, user, password, request, timeoutMs);
}

int32_t CCgiClient::CheckWirelessAttr(const char* host, uint16_t port, const char* user,
                                      const char* password, const char* request, int timeoutMs) {
    return SendCgiCommand(host, port, user, password, request, timeoutMs);
}
