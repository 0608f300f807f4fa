// What a camera's web port answers: a small page at "/" and the parameter CGI program with
// Basic or Digest authentication, in the answer format the wizard's CGI client reads.
#pragma once

#include <string>

#include "camera.h"
#include "http_request.h"

namespace camsim {

// The whole HTTP answer (status line, headers, body) to one request for one camera.
// setwirelessattr and chkwirelessattr change the camera's WiFi state; a Digest 401 hands out
// a nonce.
std::string AnswerRequest(const HttpRequest& request, SimCamera& camera,
                          const Behaviour& behaviour);

// The answer to a head that could not be read or was too large.
std::string AnswerMalformed();

}  // namespace camsim
