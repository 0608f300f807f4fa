#pragma once

#include <string>

// The camera's web page at its address and HTTP port: "http://ADDRESS" for port 80, else
// "http://ADDRESS:PORT" (port 0 included).
std::string PageAddress(const std::string& address, int port);
