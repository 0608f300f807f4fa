/*
 * Builds the camera's web page link, omitting port 80 only.
 */
#include "pages/page_address.h"

std::string PageAddress(const std::string& address, int port) {
    if (port == 80) return "http://" + address;
    return "http://" + address + ":" + std::to_string(port);
}
