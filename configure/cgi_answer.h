#pragma once
// What a camera's CGI answer says: whether the camera accepted the command, and the values the
// answer's body assigns.

#include <string>
#include <string_view>
#include <unordered_map>

// Accepted when the camera reports success and nowhere "[Error]" (a plain, case-sensitive search
// over every received byte, a zero byte included). Success reads as HTTP writes it: a status
// line "HTTP/x.y 200 ..." and a Content-Type header (name in any case, blanks around the value)
// whose media type is text/html in any case, with or without parameters ("text/html;
// charset=utf-8"). The texts "200 OK" and "Content-Type:text/html" anywhere in the answer, as
// the cameras have always been read, count as well. An answer whose body is compressed
// (Content-Encoding other than identity) is never accepted: its "[Error]" could not be seen.
bool IsAcceptedAnswer(std::string_view answer);

// The assignments of an answer's body, one per line (lines end in CR LF, LF or CR):
//     [var ]NAME = VALUE [;]
// with blanks allowed around '=' and at either end. A value in matching double or single quotes
// loses them. The first line that assigns a name wins. The last line counts only when it ends
// in ';': a line cut off by the end of the answer is not read.
class AnswerValues {
public:
    explicit AnswerValues(std::string_view body);

    // The value of `name` (matched exactly, case counts); empty when no line assigns it.
    std::string_view Text(const std::string& name) const;
    // The value read as a decimal number: optional sign, then the leading digits; 0 without any.
    int Number(const std::string& name) const;

private:
    void ReadLine(std::string_view line, bool ended);

    // Read once: a survey asks for five values per network.
    std::unordered_map<std::string, std::string> m_values;
};
