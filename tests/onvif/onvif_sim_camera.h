#pragma once
// A camsim camera that speaks ONVIF alone on 127.0.0.5, for the tests of camsim's device service
// and of the client against it.

#include <cstdint>
#include <string>

#include "camera.h"

inline camsim::SimCamera OnvifOnlySimCamera(const std::string& name, std::uint16_t port) {
    camsim::SimCamera camera;
    camera.settings.id = "OV1";
    camera.settings.name = name;
    camera.settings.mac = "02:0C:00:00:00:01";
    camera.settings.uid = "SIMU-000001-CAMSM";
    camera.settings.ip = "127.0.0.5";
    camera.settings.gateway = "127.0.0.1";
    camera.settings.port = port;
    camera.settings.password = "ruvok";
    camera.settings.onvif = camsim::OnvifRole::Only;
    return camera;
}
